// The title and artist of a file without tags, from its name: a track number
// in front ("01. ", "07 - ", "[03] ") is set aside, and "artist - title"
// gives both. Which side is the artist: the one named like the folder the
// file is in (or the folder above it), else the first, the usual order.
using System;
using System.Text.RegularExpressions;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Library
{
    public sealed class FileNameTags
    {
        private static readonly Regex TrackNumber = new Regex(
            @"^\s*(?:[\[(（【]\s*\d{1,3}\s*[\])）】]\s*[-_.、．]?|\d{1,3}\s*[-_.、．]+|0\d\s+|\d{1,3}\s+-\s+)\s*(?=\S)");

        private static readonly Regex Spaced = new Regex(@"\s+[-–—－~_]\s+|\s*[–—－]\s*");
        private static readonly Regex Bare = new Regex(@"(?<=\S)-(?=\S)");

        public string Title { get; private set; }
        // The name without its track number.
        public string WholeTitle { get; private set; }
        public string Artist { get; private set; }

        public static FileNameTags Of(string path)
        {
            string name = System.IO.Path.GetFileNameWithoutExtension(path) ?? "";
            string rest = TrackNumber.Replace(name, "", 1);
            if (rest.Trim().Length == 0) {
                rest = name;
            }
            rest = rest.Trim();
            FileNameTags tags = Split(path, rest);
            tags.WholeTitle = rest;
            return tags;
        }

        private static FileNameTags Split(string path, string rest)
        {
            string[] parts = Spaced.Split(rest);
            if (parts.Length == 1 && Bare.Matches(rest).Count == 1) {
                parts = Bare.Split(rest);
            }
            if (parts.Length == 1 && rest.IndexOf('_') > 0 && rest.IndexOf('_') == rest.LastIndexOf('_')) {
                // "周杰伦_晴天"; "Hotel_California" is a name with an underscore for its space.
                string[] halves = rest.Split('_');
                if (HasIdeograph(halves[0]) && HasIdeograph(halves[1])) {
                    parts = halves;
                }
            }
            if (parts.Length == 2 && parts[0].Trim().Length > 0 && parts[1].Trim().Length > 0) {
                string a = parts[0].Trim(), b = parts[1].Trim();
                if (NamedLikeFolder(path, b) && !NamedLikeFolder(path, a)) {
                    return new FileNameTags { Title = a, Artist = b };
                }
                return new FileNameTags { Title = b, Artist = a };
            }
            if (parts.Length == 3 && Regex.IsMatch(parts[1].Trim(), @"^\d{1,3}$")) {
                // "artist - 03 - title"
                return new FileNameTags { Title = parts[2].Trim(), Artist = parts[0].Trim() };
            }
            return new FileNameTags { Title = rest, Artist = "" };
        }

        private static bool HasIdeograph(string text)
        {
            foreach (char c in text) {
                if (ChineseText.IsIdeograph(c)) {
                    return true;
                }
            }
            return false;
        }

        private static bool NamedLikeFolder(string path, string name)
        {
            string key = SongKey.Of(name);
            string folder = System.IO.Path.GetDirectoryName(path);
            for (int up = 0; up < 2 && !string.IsNullOrEmpty(folder); ++up) {
                string folderKey = SongKey.Of(System.IO.Path.GetFileName(folder));
                if (key.Length >= 2 && (folderKey == key || folderKey.StartsWith(key, StringComparison.Ordinal))) {
                    return true;
                }
                folder = System.IO.Path.GetDirectoryName(folder);
            }
            return false;
        }
    }
}
