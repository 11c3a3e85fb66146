// For each pair of neighbouring characters, the songs whose keys hold it:
// what lets a near miss look at a few songs instead of all of them. Each key
// is read with a mark before and after it, so a text of n characters has
// n + 1 pairs. One edit spoils at most two pairs of the words, so a key
// within k edits holds at least one of any 2k + 1 of the words' pairs: the
// songs of the 2k + 1 rarest pairs are all that need to be compared.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public sealed class BigramIndex
    {
        private const char Mark = '\uFFFF';
        private static readonly int[] NoSongs = new int[0];

        // For each pair, the songs (their places in the library) in rising
        // order, each once.
        private readonly Dictionary<int, int[]> songsByPair;
        private readonly int count;

        // keys[i]: the texts song i is known by.
        public BigramIndex(IList<string[]> keys)
        {
            count = keys.Count;
            var places = new Dictionary<int, int>();
            var lastSong = new List<int>();
            var sizes = new List<int>();
            var pairsOfSong = new List<int>();
            var firstPairOfSong = new int[count + 1];
            for (int song = 0; song < count; ++song) {
                firstPairOfSong[song] = pairsOfSong.Count;
                foreach (string key in keys[song]) {
                    for (int i = 0; i <= key.Length; ++i) {
                        int pair = Pair(key, i);
                        int place;
                        if (!places.TryGetValue(pair, out place)) {
                            place = sizes.Count;
                            places.Add(pair, place);
                            sizes.Add(0);
                            lastSong.Add(-1);
                        }
                        if (lastSong[place] != song) {
                            lastSong[place] = song;
                            ++sizes[place];
                            pairsOfSong.Add(place);
                        }
                    }
                }
            }
            firstPairOfSong[count] = pairsOfSong.Count;
            var lists = new int[sizes.Count][];
            for (int place = 0; place < lists.Length; ++place) {
                lists[place] = new int[sizes[place]];
                sizes[place] = 0;
            }
            for (int song = 0; song < count; ++song) {
                for (int p = firstPairOfSong[song]; p < firstPairOfSong[song + 1]; ++p) {
                    int place = pairsOfSong[p];
                    lists[place][sizes[place]++] = song;
                }
            }
            songsByPair = new Dictionary<int, int[]>(places.Count);
            foreach (KeyValuePair<int, int> p in places) {
                songsByPair.Add(p.Key, lists[p.Value]);
            }
        }

        // The number of pairs of a text of `length` characters.
        public static int PairsOf(int length)
        {
            return length + 1;
        }

        // The songs of the `wanted` rarest pairs of `text`, one list per
        // pair; null when the text has fewer pairs than that (then every
        // song has to be looked at).
        public int[][] Rarest(string text, int wanted)
        {
            int pairs = PairsOf(text.Length);
            if (wanted > pairs) {
                return null;
            }
            var lists = new int[pairs][];
            for (int i = 0; i < pairs; ++i) {
                int[] songs;
                lists[i] = songsByPair.TryGetValue(Pair(text, i), out songs) ? songs : NoSongs;
            }
            Array.Sort(lists, (a, b) => a.Length.CompareTo(b.Length));
            Array.Resize(ref lists, wanted);
            return lists;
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
