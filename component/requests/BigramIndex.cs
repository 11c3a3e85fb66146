// For each pair of neighbouring characters and each length, the songs with
// a key of that length that holds the pair: what lets a near miss look at a
// few songs instead of all of them. Each text is read with a mark before and
// after it, so a text of n characters has n + 1 pairs. One edit spoils at
// most two pairs, so a key of n characters within k edits of the words shares
// at least max(n, words) + 1 - 2k of their pairs: it holds at least one of
// any of their pairs but that many less one. Those lists are the songs to
// compare, the rarest ones taken.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public sealed class BigramIndex
    {
        private const char Mark = '\uFFFF';
        private static readonly int[] NoSongs = new int[0];

        // The songs (their places in the library) in rising order, each once:
        // for each pair and length, and for each length.
        private readonly Dictionary<long, int[]> songsByPair;
        private readonly Dictionary<int, int[]> songsByLength;

        // keys[i]: the texts song i is known by.
        public BigramIndex(IList<string[]> keys)
        {
            var byPair = new Dictionary<long, List<int>>();
            var byLength = new Dictionary<int, List<int>>();
            for (int song = 0; song < keys.Count; ++song) {
                foreach (string key in keys[song]) {
                    Add(byLength, key.Length, song);
                    for (int i = 0; i <= key.Length; ++i) {
                        Add(byPair, Entry(Pair(key, i), key.Length), song);
                    }
                }
            }
            songsByPair = new Dictionary<long, int[]>(byPair.Count);
            foreach (KeyValuePair<long, List<int>> p in byPair) {
                songsByPair.Add(p.Key, p.Value.ToArray());
            }
            songsByLength = new Dictionary<int, int[]>(byLength.Count);
            foreach (KeyValuePair<int, List<int>> p in byLength) {
                songsByLength.Add(p.Key, p.Value.ToArray());
            }
        }

        // The lists that hold every song with a key of `length` characters
        // that shares `shared` of the pairs of `text` (the rarest lists); all
        // songs with a key that long when no pair need be shared.
        public int[][] Holding(string text, int length, int shared)
        {
            int pairs = text.Length + 1;
            int wanted = pairs - shared + 1;
            if (shared <= 0 || wanted > pairs) {
                int[] all;
                return new[] { songsByLength.TryGetValue(length, out all) ? all : NoSongs };
            }
            var lists = new int[pairs][];
            for (int i = 0; i < pairs; ++i) {
                int[] songs;
                lists[i] = songsByPair.TryGetValue(Entry(Pair(text, i), length), out songs) ? songs : NoSongs;
            }
            Array.Sort(lists, (a, b) => a.Length.CompareTo(b.Length));
            Array.Resize(ref lists, wanted);
            return lists;
        }

        // Notes `song` in the list of `entry` once; songs come in rising order.
        private static void Add<T>(Dictionary<T, List<int>> lists, T entry, int song)
        {
            List<int> songs;
            if (!lists.TryGetValue(entry, out songs)) {
                songs = new List<int>(1);
                lists.Add(entry, songs);
            }
            if (songs.Count == 0 || songs[songs.Count - 1] != song) {
                songs.Add(song);
            }
        }

        private static long Entry(int pair, int length)
        {
            return ((long)pair << 32) | (uint)length;
        }

        // The pair that ends at text[i] (the mark before the first character,
        // after the last).
        private static int Pair(string text, int i)
        {
            char before = i == 0 ? Mark : text[i - 1];
            char at = i == text.Length ? Mark : text[i];
            return (before << 16) | at;
        }
    }
}
