// Mutants of seed lines: a few edits in a row, each inserting, deleting,
// repeating or replacing characters, putting in a token of the formats the
// parsers read, or splicing in part of another seed.
using System;
using System.Collections.Generic;
using System.Text;

namespace MirovanMusicBLL.Fuzz
{
    public sealed class Mutator
    {
        private const int MaxLength = 4096;

        // Pieces of JSON and chat lines, and values at the edges of their types.
        private static readonly string[] Tokens = {
            "{", "}", "[", "]", ":", ",", "\"", "\\", "\\u0000", "\\ud800", "\\udc00", "\\n", "\"t\":", "\"user\":",
            "\"message\":", "\"gift\":", "\"host\":", "true", "false", "null", "0", "-0", "-1", "1.5", "1e308",
            "1e309", "-1e309", "NaN", "Infinity", "-Infinity", "2147483647", "2147483648", "-2147483649",
            "9223372036854775807", "9223372036854775808", "1234567890123456789012345678901234567890", "0x1F",
            "/*x*/", "//", "''", "{}", "[]", "\"\"", "点歌 ", "点歌", "：", "《", "》", "\u3000", "\t", "\r", "\n",
            "\u2028", "\ufeff", "\uffff", "😀", "PRIVMSG", "#", ":", "@", ";", "=", "!", " ", "\r\n",
        };

        private readonly Random random;
        private readonly IList<string> seeds;

        public Mutator(Random random, IList<string> seeds)
        {
            this.random = random;
            this.seeds = seeds;
        }

        public string Next()
        {
            var text = new StringBuilder(seeds[random.Next(seeds.Count)]);
            int edits = 1 + random.Next(4);
            for (int i = 0; i < edits; i++) {
                Edit(text);
            }
            if (text.Length > MaxLength) {
                text.Length = MaxLength;
            }
            return text.ToString();
        }

        private void Edit(StringBuilder text)
        {
            int at = random.Next(text.Length + 1);
            switch (random.Next(8)) {
            case 0:  // a token
            case 1:
                text.Insert(at, Tokens[random.Next(Tokens.Length)]);
                break;
            case 2:  // a character of any kind, surrogate halves included
                text.Insert(at, (char)random.Next(random.Next(4) == 0 ? 0x10000 : 0x80));
                break;
            case 3:  // delete a run
                if (at < text.Length) {
                    text.Remove(at, 1 + random.Next(Math.Min(16, text.Length - at)));
                }
                break;
            case 4:  // replace one character
                if (at < text.Length) {
                    text[at] = (char)random.Next(0x80);
                }
                break;
            case 5: {  // repeat a run
                if (at < text.Length) {
                    int length = 1 + random.Next(Math.Min(32, text.Length - at));
                    string run = text.ToString(at, length);
                    int times = 1 + random.Next(random.Next(8) == 0 ? 200 : 4);
                    for (int i = 0; i < times && text.Length < MaxLength; i++) {
                        text.Insert(at, run);
                    }
                }
                break;
            }
            case 6: {  // splice in part of another seed
                string other = seeds[random.Next(seeds.Count)];
                int from = random.Next(other.Length + 1);
                text.Insert(at, other.Substring(from, random.Next(other.Length - from + 1)));
                break;
            }
            default:  // cut the end
                text.Length = at;
                break;
            }
        }
    }
}
