// Chinese titles as a viewer types them in Latin letters: the readings of
// the ideographs run together without tones ("qingtian" for 晴天), and their
// first letters ("qt"). Polyphonic characters give a form for each of their
// two most frequent readings. Keys come from SongKey (folded, lower case).
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace MirovanMusicBLL.Requests
{
    public static class Pinyin
    {
        // Forms per title: the usual reading and a few with another reading
        // of one polyphonic character.
        public const int MaxForms = 6;

        // The pinyin forms of a key, the usual reading first; empty when it
        // holds no ideograph with a reading.
        public static List<string> Forms(string key)
        {
            var forms = new List<string>();
            if (!HasReading(key)) {
                return forms;
            }
            forms.Add(Spell(key, '\0'));
            if (forms[0].IndexOf('v') >= 0 && HasUmlaut(key)) {
                // ü typed as u ("nuhai" for 女孩) as well as v.
                forms.Add(Spell(key, '\0').Replace('v', 'u'));
            }
            var tried = new HashSet<char>();
            foreach (char c in key) {
                if (forms.Count >= MaxForms) {
                    break;
                }
                string[] r = ChineseText.Readings(c);
                if (r != null && r.Length > 1 && tried.Add(c)) {
                    string other = Spell(key, c);
                    if (!forms.Contains(other)) {
                        forms.Add(other);
                    }
                }
            }
            return forms;
        }

        // The first letters of the readings, Latin letters and digits kept as
        // they are; null when the key has fewer than two ideographs.
        public static string Initials(string key)
        {
            var sb = new StringBuilder(key.Length);
            int ideographs = 0;
            foreach (char c in key) {
                string[] r = ChineseText.Readings(c);
                if (r != null) {
                    sb.Append(r[0][0]);
                    ++ideographs;
                } else {
                    sb.Append(c);
                }
            }
            return ideographs >= 2 ? sb.ToString() : null;
        }

        // What a viewer typed, read as pinyin: letters only, lower case,
        // tone marks and tone numbers ("qíng tiān", "qing2 tian1") dropped,
        // ü as v; null when it is not Latin letters with spaces, digits or
        // apostrophes only.
        public static string Typed(string text)
        {
            if (string.IsNullOrEmpty(text)) {
                return null;
            }
            string d = text.Normalize(NormalizationForm.FormKC).Normalize(NormalizationForm.FormD);
            var sb = new StringBuilder(d.Length);
            char previous = ' ';
            foreach (char raw in d) {
                char c = char.ToLowerInvariant(raw);
                UnicodeCategory cat = CharUnicodeInfo.GetUnicodeCategory(c);
                if (c == '\u0308') {
                    // u + diaeresis
                    if (sb.Length > 0 && sb[sb.Length - 1] == 'u') {
                        sb[sb.Length - 1] = 'v';
                    }
                } else if (cat == UnicodeCategory.NonSpacingMark) {
                    continue;
                } else if (c >= 'a' && c <= 'z') {
                    sb.Append(c);
                } else if (c >= '1' && c <= '5' && previous >= 'a' && previous <= 'z') {
                    // a tone number after a syllable
                } else if (c == ' ' || c == '\'' || c == '’' || c == '-' || c == '\u3000') {
                    // between syllables
                } else {
                    return null;
                }
                previous = c;
            }
            return sb.Length > 0 ? sb.ToString() : null;
        }

        private static bool HasUmlaut(string key)
        {
            foreach (char c in key) {
                string[] r = ChineseText.Readings(c);
                if (r != null && r[0].IndexOf('v') >= 0) {
                    return true;
                }
            }
            return false;
        }

        private static bool HasReading(string key)
        {
            foreach (char c in key) {
                if (ChineseText.Readings(c) != null) {
                    return true;
                }
            }
            return false;
        }

        // The key spelt out, `other` read with its second reading.
        private static string Spell(string key, char other)
        {
            var sb = new StringBuilder(key.Length * 4);
            foreach (char c in key) {
                string[] r = ChineseText.Readings(c);
                sb.Append(r == null ? c.ToString() : c == other && r.Length > 1 ? r[1] : r[0]);
            }
            return sb.ToString();
        }
    }
}
