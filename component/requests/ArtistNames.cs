// The artists an artist field names: the field as a whole and each name in
// it, split at "/", "&", "、", ",", ";", " x ", " vs ", "feat." and the like
// ("周杰伦/费玉清", "Luis Fonsi feat. Daddy Yankee").
using System;
using System.Collections.Generic;
using System.Text.RegularExpressions;

namespace MirovanMusicBLL.Requests
{
    public static class ArtistNames
    {
        private static readonly Regex Separators = new Regex(
            @"\s*(?:[/／&＆、,，;；|+＋]|\s(?:feat\.?|ft\.?|featuring|with|and|x|X|×|vs\.?)\s)\s*",
            RegexOptions.IgnoreCase | RegexOptions.CultureInvariant);

        private static readonly char[] Marks = "/／&＆、,，;；|+＋ \t\u3000".ToCharArray();

        // The whole field first, then each name in it once.
        public static List<string> Of(string artist)
        {
            var names = new List<string>();
            if (string.IsNullOrWhiteSpace(artist)) {
                return names;
            }
            string whole = artist.Trim();
            names.Add(whole);
            if (whole.IndexOfAny(Marks) < 0 || whole.Length > 300) {
                return names;  // one name: no separator, no word between spaces (or no artist's field at all)
            }
            foreach (string part in Separators.Split(whole)) {
                Note(names, part);
                // "周杰伦 Jay Chou": the name in each script.
                Match both = BothScripts.Match(part.Trim());
                if (both.Success) {
                    for (int g = 1; g <= 4; ++g) {
                        Note(names, both.Groups[g].Value);
                    }
                }
            }
            return names;
        }

        private static readonly Regex BothScripts = new Regex(
            @"^([\u3400-\u9fff\uf900-\ufaff·]+)\s+([A-Za-z][A-Za-z .'\-]*)$|^([A-Za-z][A-Za-z .'\-]*?)\s+([\u3400-\u9fff\uf900-\ufaff·]+)$");

        private static void Note(List<string> names, string name)
        {
            string p = name.Trim();
            if (p.Length > 0 && !names.Exists(n => string.Equals(n, p, StringComparison.OrdinalIgnoreCase))) {
                names.Add(p);
            }
        }
    }
}
