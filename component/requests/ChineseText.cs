// The two tables Chinese matching reads, built into the component from
// Debian's data (component/tables): each traditional or variant character's
// simplified form (OpenCC's conversions), and each ideograph's Mandarin
// readings without tones, the most frequent first. Read once, on first use;
// never changed after.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text;

namespace MirovanMusicBLL.Requests
{
    public static class ChineseText
    {
        public const string FoldResource = "chinese-fold.txt";
        public const string PinyinResource = "pinyin.txt";

        private sealed class Tables
        {
            // Indexed by UTF-16 unit: the simplified form, or 0 for the same.
            public readonly char[] Simplified = new char[0x10000];
            // Indexed by UTF-16 unit: the readings, or null.
            public readonly string[][] Readings = new string[0x10000][];
        }

        private static readonly Lazy<Tables> tables = new Lazy<Tables>(Load);

        // The text with traditional and variant characters in their
        // simplified form, one character for one (the same length).
        public static string Fold(string text)
        {
            char[] simplified = tables.Value.Simplified;
            char[] chars = null;
            for (int i = 0; i < text.Length; ++i) {
                char s = simplified[text[i]];
                if (s != 0) {
                    if (chars == null) {
                        chars = text.ToCharArray();
                    }
                    chars[i] = s;
                }
            }
            return chars == null ? text : new string(chars);
        }

        // The readings of an ideograph without tones ("qing"; ü as "v"), the
        // most frequent first; null for any other character.
        public static string[] Readings(char c)
        {
            return tables.Value.Readings[c];
        }

        public static bool IsIdeograph(char c)
        {
            return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
        }

        private static Tables Load()
        {
            var t = new Tables();
            foreach (string[] row in Rows(FoldResource)) {
                if (row[0].Length == 1 && row[1].Length == 1) {
                    t.Simplified[row[0][0]] = row[1][0];
                }
            }
            foreach (string[] row in Rows(PinyinResource)) {
                if (row[0].Length == 1) {
                    t.Readings[row[0][0]] = row[1].Split(' ');
                }
            }
            return t;
        }

        private static IEnumerable<string[]> Rows(string resource)
        {
            Stream stream = Assembly.GetExecutingAssembly().GetManifestResourceStream(resource);
            if (stream == null) {
                throw new InvalidOperationException("the table " + resource + " is not built into the component");
            }
            using (var reader = new StreamReader(stream, new UTF8Encoding(false, true))) {
                string line;
                while ((line = reader.ReadLine()) != null) {
                    int tab = line.IndexOf('\t');
                    if (tab > 0 && tab < line.Length - 1) {
                        yield return new[] { line.Substring(0, tab), line.Substring(tab + 1) };
                    }
                }
            }
        }
    }
}
