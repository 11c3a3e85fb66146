// The matcher's near misses against the plain full scan (NearMissReference):
// generated libraries (Chinese and Latin titles, full-width forms, rare
// ideographs beyond the basic plane, short titles that tie) and many
// generated requests (typos, missing and extra characters, title and artist
// either way round, unrelated words) must find the same song. And the edit
// distance within a limit against the whole table.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class NearMissTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("edit distance within a limit, against the whole table", Distances));
            cases.Add(Case("near misses answer as the full scan does: titles of words and numbers", WordsLibrary));
            cases.Add(Case("near misses answer as the full scan does: short titles that tie", ShortLibrary));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("matching: " + name, a);
        }

        private static readonly string[] Words = { "晴天", "夜航", "海边", "小城", "灯火", "远方", "风", "雨", "梦",
                                                   "星空", "Blue", "Hour", "Night", "River", "Light", "Road",
                                                   "Ｓｕｎ", "ｶﾀｶﾅ", "𠀀𠀁", "Ève", "12", "7" };
        // What typos are made of: the libraries' own characters, full-width
        // forms of some, and a few of no title.
        private const string TypoCharacters = "晴天夜航海边小城灯火远方风雨梦星空bluehourNIGHTrivelatd０１２３７Ｂｕ错了𠀀 -";

        private static void Distances()
        {
            var random = new Random(7);
            const string alphabet = "ab晴天𠀀";
            int within = 0;
            for (int n = 0; n < 20000; ++n) {
                string a = RandomText(random, alphabet, random.Next(0, 9));
                string b = random.Next(3) == 0 ? RandomText(random, alphabet, random.Next(0, 9)) : Mutate(random, a, alphabet, random.Next(0, 4));
                int limit = random.Next(0, 6);
                int full = NearMissReference.Levenshtein(a, b);
                int expected = full <= limit ? full : limit + 1;
                within += full <= limit ? 1 : 0;
                Check.Equal(expected, EditDistance.Within(a, b, limit),
                            "Within(\"" + a + "\", \"" + b + "\", " + limit + ")");
            }
            Check.True(within > 5000 && within < 15000, "both sides of the limit were tried: " + within + " within");
            Check.Equal(3, EditDistance.Within("abc", "xyz", int.MaxValue), "no limit");
            Check.Equal(4, EditDistance.Within("", "abcd", 10), "from nothing");
        }

        private static void WordsLibrary()
        {
            var random = new Random(11);
            var songs = new List<Song>();
            for (int i = 0; i < 1200; ++i) {
                var title = new StringBuilder();
                int words = 1 + random.Next(3);
                for (int w = 0; w < words; ++w) {
                    title.Append(Words[random.Next(Words.Length)]).Append(random.Next(3) == 0 ? " " : "");
                }
                if (random.Next(3) != 0) {
                    title.Append(' ').Append(random.Next(400).ToString(CultureInfo.InvariantCulture));
                }
                string artist = random.Next(5) == 0 ? "" : (random.Next(2) == 0 ? "歌手" : "Band ") + random.Next(40);
                songs.Add(new Song(title.ToString(), artist, 100, null));
            }
            songs.Add(new Song("!!!", "", 100, null));
            songs.Add(new Song("晴天", "", 100, null));
            songs.Add(new Song("夜", "雨", 100, null));
            CompareOn(songs, random, 2500, new[] { "edits 1", "edits 2", "edits 3", "tied", "nothing" });
        }

        private static void ShortLibrary()
        {
            var random = new Random(5);
            const string alphabet = "晴天夜ab1𠀀";
            var songs = new List<Song>();
            for (int i = 0; i < 500; ++i) {
                string artist = new[] { "", "", "林", "ab", "晴天" }[random.Next(5)];
                songs.Add(new Song(RandomText(random, alphabet, 1 + random.Next(6)), artist, 100, null));
            }
            songs.Add(new Song("x", "", 100, null));
            CompareOn(songs, random, 2500, new[] { "edits 1", "edits 2", "tied", "nothing" });
        }

        // Asks the matcher and the full scan the same generated requests;
        // `kinds` are the answers the requests must have covered.
        private static void CompareOn(List<Song> songs, Random random, int count, string[] kinds)
        {
            var matcher = new SongMatcher(songs);
            var reference = new NearMissReference(songs);
            var seen = new Dictionary<string, int>();
            foreach (string query in Requests(songs, random, count)) {
                NearMissReference.Answer expected = reference.Ask(query);
                SongMatch m = matcher.Find(query);
                string what = "\"" + query + "\" (key \"" + SongKey.Of(query) + "\")";
                if (expected.Exact) {
                    Check.True(m.Song != null, what + " names a song");
                    continue;
                }
                Check.True(m.Song == null, what + " names no song, yet found " + (m.Song == null ? "" : m.Song.Title));
                Song closest = matcher.ClosestTo(query);
                if (!ReferenceEquals(expected.Suggestion, closest)) {
                    throw new CheckFailed(string.Format(CultureInfo.InvariantCulture,
                                                        "suggestion for {0}: expected {1} ({2} {3}), got {4}", what,
                                                        Describe(songs, expected.Suggestion), expected.By,
                                                        expected.Distance, Describe(songs, closest)));
                }
                string kind = expected.By == null ? "nothing" : "edits " + Math.Min(3, expected.Distance);
                Count(seen, kind);
                if (expected.Tied > 0) {
                    Count(seen, "tied");
                }
            }
            foreach (string kind in kinds) {
                int n;
                Check.True(seen.TryGetValue(kind, out n) && n >= 10,
                           "the requests cover \"" + kind + "\": " +
                               string.Join(", ", seen.Select(p => p.Key + " " + p.Value)));
            }
        }

        private static IEnumerable<string> Requests(List<Song> songs, Random random, int count)
        {
            for (int i = 0; i < count; ++i) {
                Song s = songs[random.Next(songs.Count)];
                string text;
                switch (random.Next(4)) {
                    case 0: text = s.Title; break;
                    case 1: text = s.Title + " " + s.Artist; break;
                    case 2: text = s.Artist + " " + s.Title; break;
                    default:
                        text = RandomText(random, TypoCharacters, 1 + random.Next(10));
                        break;
                }
                text = Mutate(random, text, TypoCharacters, random.Next(5));
                switch (random.Next(6)) {
                    case 0: text = FullWidth(text); break;
                    case 1: text = "《" + text.ToUpperInvariant() + "》"; break;
                    case 2: text = text + TypoCharacters[random.Next(TypoCharacters.Length)]; break;
                }
                yield return text;
            }
        }

        // `edits` random substitutions, insertions and deletions of UTF-16
        // units (a pair beyond the basic plane may be split: the key drops
        // the halves).
        private static string Mutate(Random random, string text, string characters, int edits)
        {
            var sb = new StringBuilder(text);
            for (int e = 0; e < edits; ++e) {
                char c = characters[random.Next(characters.Length)];
                int at = random.Next(sb.Length + 1);
                switch (random.Next(3)) {
                    case 0:
                        sb.Insert(at, c);
                        break;
                    case 1:
                        if (at < sb.Length) {
                            sb.Remove(at, 1);
                        }
                        break;
                    default:
                        if (at < sb.Length) {
                            sb[at] = c;
                        }
                        break;
                }
            }
            return sb.ToString();
        }

        private static string RandomText(Random random, string characters, int length)
        {
            var sb = new StringBuilder(length);
            for (int i = 0; i < length; ++i) {
                sb.Append(characters[random.Next(characters.Length)]);
            }
            return sb.ToString();
        }

        private static string FullWidth(string s)
        {
            return new string(s.Select(c => c > ' ' && c < 0x7F ? (char)(c - 0x21 + 0xFF01) : c).ToArray());
        }

        private static void Count(Dictionary<string, int> seen, string kind)
        {
            int n;
            seen.TryGetValue(kind, out n);
            seen[kind] = n + 1;
        }

        private static string Describe(List<Song> songs, Song s)
        {
            return s == null ? "nothing"
                             : string.Format(CultureInfo.InvariantCulture, "#{0} \"{1}\" / \"{2}\"", songs.IndexOf(s),
                                             s.Title, s.Artist);
        }
    }
}
