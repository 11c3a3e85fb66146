// Reads one audio file's tags and length with the tag library. The entry
// depends on the file alone: its tags, or its file name when it has no
// title (FileNameTags). Texts in a Chinese code page where Latin-1 belongs
// are read as meant (LegacyText). A file the library cannot read gives an
// entry with the error.
using System;
using System.IO;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Library
{
    public static class TagReader
    {
        public static LibraryEntry Read(string path, long size, long modifiedTicks)
        {
            OpusCodec.Register();
            var entry = new LibraryEntry { Path = path, Size = size, ModifiedTicks = modifiedTicks };
            FileNameTags named = FileNameTags.Of(path);
            entry.Title = named.Title;
            entry.Artist = named.Artist;
            entry.Album = "";
            entry.NamedByFile = true;
            if (size == 0) {
                entry.Error = "empty file";
                return entry;
            }
            QuickTags quick = QuickTags.Read(path);
            // A file with no title in its ID3 or Vorbis tags may have one in
            // another kind of tag (APE): the tag library looks.
            if (quick != null && quick.Title != null) {
                Take(entry, path, quick.Title, quick.Artist, quick.AlbumArtist, quick.Album);
                entry.DurationSeconds = quick.DurationSeconds;
                return entry;
            }
            try {
                using (TagLib.File file = TagLib.File.Create(path, AudioFiles.TagMimeType(path),
                                                             TagLib.ReadStyle.Average)) {
                    TagLib.Tag tag = file.Tag;
                    Take(entry, path, tag.Title, tag.JoinedPerformers, tag.JoinedAlbumArtists, tag.Album);
                    entry.DurationSeconds = file.Properties == null ? 0 : file.Properties.Duration.TotalSeconds;
                    if ((file.Properties == null || file.Properties.MediaTypes == TagLib.MediaTypes.None) &&
                        entry.DurationSeconds <= 0) {
                        entry.Error = "no audio stream";
                    }
                }
            } catch (Exception e) {
                // The tag library's own exceptions (corrupt, unsupported) and
                // the file system's: the file is skipped, the scan goes on.
                entry.Error = Describe(e);
            }
            return entry;
        }

        private static void Take(LibraryEntry entry, string path, string titleTag, string performers,
                                 string albumArtists, string album)
        {
            string title = Clean(titleTag, null);
            // RIFF INFO's IART is the album artist to the tag library; some
            // taggers put the artist there only.
            string artist = Clean(performers, null) ?? Clean(albumArtists, null);
            if (title != null) {
                if (artist == null && entry.Artist.Length > 0 && SongKey.Of(title) == SongKey.Of(entry.Title)) {
                    // No artist tag, but the name "artist - title" has it.
                    artist = entry.Artist;
                }
                entry.Title = title;
                entry.Artist = artist ?? "";
                entry.NamedByFile = false;
            } else if (artist != null) {
                // An artist but no title: the whole name is the title.
                entry.Title = FileNameTags.Of(path).WholeTitle;
                entry.Artist = artist;
                entry.NamedByFile = false;
            }
            entry.Album = Clean(album, "");
        }

        // The tag library's messages carry unformatted placeholders ("{0}")
        // at times: those become the exception's kind alone.
        private static string Describe(Exception e)
        {
            string message = e.Message ?? "";
            if (System.Text.RegularExpressions.Regex.IsMatch(message, @"\{\d+\}")) {
                message = "the file is damaged or not of its kind";
            }
            return e.GetType().Name + ": " + message;
        }

        // The lyrics stored in a file's tags, or null.
        public static string EmbeddedLyrics(string path)
        {
            OpusCodec.Register();
            try {
                using (TagLib.File file = TagLib.File.Create(path, AudioFiles.TagMimeType(path),
                                                             TagLib.ReadStyle.None)) {
                    string lyrics = file.Tag.Lyrics;
                    return string.IsNullOrWhiteSpace(lyrics) ? null : lyrics;
                }
            } catch (Exception) {
                return null;
            }
        }

        private static string Clean(string value, string fallback)
        {
            if (value == null) {
                return fallback;
            }
            string v = LegacyText.Repair(value.Replace('\0', ' ').Trim());
            return v.Length == 0 ? fallback : v;
        }
    }
}
