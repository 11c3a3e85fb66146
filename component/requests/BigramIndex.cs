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
            songsByPair = Lists(keys, (key, add) => {
                for (int i = 0; i <= key.Length; ++i) {
                    add(Entry(Pair(key, i), key.Length));
                }
            });
            Dictionary<long, int[]> byLength = Lists(keys, (key, add) => add(key.Length));
            songsByLength = new Dictionary<int, int[]>(byLength.Count);
            foreach (KeyValuePair<long, int[]> p in byLength) {
                songsByLength.Add((int)p.Key, p.Value);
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

        // The songs of each entry `entries` gives for their keys, in rising
        // order, each once.
        private static Dictionary<long, int[]> Lists(IList<string[]> keys, Action<string, Action<long>> entries)
        {
            var places = new Dictionary<long, int>();
            var lastSong = new List<int>();
            var sizes = new List<int>();
            var placesOfSong = new List<int>();
            var firstOfSong = new int[keys.Count + 1];
            int song = 0;
            Action<long> add = entry => {
                int place;
                if (!places.TryGetValue(entry, out place)) {
                    place = sizes.Count;
                    places.Add(entry, place);
                    sizes.Add(0);
                    lastSong.Add(-1);
                }
                if (lastSong[place] != song) {
                    lastSong[place] = song;
                    ++sizes[place];
                    placesOfSong.Add(place);
                }
            };
            for (; song < keys.Count; ++song) {
                firstOfSong[song] = placesOfSong.Count;
                foreach (string key in keys[song]) {
                    entries(key, add);
                }
            }
            firstOfSong[keys.Count] = placesOfSong.Count;
            var lists = new int[sizes.Count][];
            for (int place = 0; place < lists.Length; ++place) {
                lists[place] = new int[sizes[place]];
                sizes[place] = 0;
            }
            for (int s = 0; s < keys.Count; ++s) {
                for (int p = firstOfSong[s]; p < firstOfSong[s + 1]; ++p) {
                    int place = placesOfSong[p];
                    lists[place][sizes[place]++] = s;
                }
            }
            var result = new Dictionary<long, int[]>(places.Count);
            foreach (KeyValuePair<long, int> p in places) {
                result.Add(p.Key, lists[p.Value]);
            }
            return result;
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
