// Finds the song a request means among many: by title, "title artist" or
// "artist title", each compared as a SongKey. Built once per set of songs;
// a lookup is a few dictionary probes, and a miss compares the songs that
// share the rarest character pairs of the words for the closest one.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public sealed class SongMatcher
    {
        private sealed class Keyed
        {
            public Song Song;
            public string Title;
            // The title, and with an artist also "title artist" and
            // "artist title": what a near miss is compared with.
            public string[] Forms;
            public int Order;
        }

        private readonly Dictionary<string, List<Keyed>> byTitle;
        private readonly Dictionary<string, List<Keyed>> byTitleAndArtist;
        private readonly List<Keyed> all;
        // The character pairs of every song's forms: made at the first near
        // miss (a tenth of a second for 20,000 songs), not at every start.
        private readonly Lazy<BigramIndex> pairs;
        private readonly int longestForm;

        public SongMatcher(IEnumerable<Song> songs)
        {
            var list = new List<Song>(songs);
            byTitle = new Dictionary<string, List<Keyed>>(list.Count, StringComparer.Ordinal);
            byTitleAndArtist = new Dictionary<string, List<Keyed>>(2 * list.Count, StringComparer.Ordinal);
            all = new List<Keyed>(list.Count);
            foreach (Song s in list) {
                var k = new Keyed { Song = s, Title = SongKey.Of(s.Title), Order = all.Count };
                all.Add(k);
                Add(byTitle, k.Title, k);
                string artist = SongKey.Of(s.Artist);
                k.Forms = artist.Length > 0 ? new[] { k.Title, k.Title + artist, artist + k.Title } : new[] { k.Title };
                longestForm = Math.Max(longestForm, k.Title.Length + artist.Length);
                if (artist.Length > 0) {
                    Add(byTitleAndArtist, k.Forms[1], k);
                    Add(byTitleAndArtist, k.Forms[2], k);
                }
            }
            pairs = new Lazy<BigramIndex>(() => new BigramIndex(all.ConvertAll(k => k.Forms)));
        }

        public int Count
        {
            get { return all.Count; }
        }

        public SongMatch Find(string query)
        {
            string q = SongKey.Of(query);
            if (q.Length == 0) {
                return SongMatch.None;
            }
            List<Keyed> found;
            if (byTitle.TryGetValue(q, out found) || byTitleAndArtist.TryGetValue(q, out found)) {
                return new SongMatch(Best(found, query), found.Count - 1, null);
            }
            return new SongMatch(null, 0, Closest(q));
        }

        // Among songs that match equally: the one whose title is written as
        // the viewer wrote it, then one with an artist, then the first.
        private static Song Best(List<Keyed> found, string query)
        {
            Keyed best = found[0];
            int bestScore = int.MinValue;
            string typed = query.Trim();
            foreach (Keyed k in found) {
                int score = 0;
                if (typed.IndexOf(k.Song.Title, StringComparison.Ordinal) >= 0) {
                    score += 2;
                }
                if (k.Song.Artist.Length > 0) {
                    score += 1;
                }
                if (score > bestScore || (score == bestScore && k.Order < best.Order)) {
                    best = k;
                    bestScore = score;
                }
            }
            return best.Song;
        }

        // The song a near miss most likely meant: the longest title the
        // words begin with (the artist mistyped), else the title (alone or
        // with its artist either way round) fewest edits away, within a third
        // of the longer of the two (at least one edit); the first song of the
        // library among equals. Asked one number of edits after the other,
        // from one up: the first song within k edits, once none was within
        // fewer, is the answer. For each length a form within k edits can
        // have, only the songs that share enough of the words' character
        // pairs are compared (BigramIndex), in the library's order.
        private Song Closest(string q)
        {
            for (int length = q.Length - 1; length >= 2; --length) {
                List<Keyed> prefixed;
                if (byTitle.TryGetValue(q.Substring(0, length), out prefixed)) {
                    return prefixed[0].Song;
                }
            }
            var previous = new int[longestForm + 1];
            var current = new int[longestForm + 1];
            for (int edits = 1; MayBeWithin(q.Length, edits); ++edits) {
                int found = all.Count;
                for (int length = Math.Max(0, q.Length - edits); length <= Math.Min(longestForm, q.Length + edits);
                     ++length) {
                    if (Math.Max(1, Math.Max(length, q.Length) / 3) < edits) {
                        continue;
                    }
                    int shared = Math.Max(length, q.Length) + 1 - 2 * edits;
                    var songs = new SortedUnion(pairs.Value.Holding(q, length, shared));
                    for (int index = songs.Next(); index >= 0 && index < found; index = songs.Next()) {
                        if (Within(q, all[index], length, edits, previous, current)) {
                            found = index;
                        }
                    }
                }
                if (found < all.Count) {
                    return all[found].Song;
                }
            }
            return null;
        }

        // Whether a form of song k that is `length` long lies within `edits`
        // of the words q.
        private static bool Within(string q, Keyed k, int length, int edits, int[] previous, int[] current)
        {
            foreach (string form in k.Forms) {
                if (form.Length == length && EditDistance.Within(q, form, edits, previous, current) <= edits) {
                    return true;
                }
            }
            return false;
        }

        // Whether any form could be `edits` away from words of `length`
        // characters and allowed that many: its length at most `edits` from
        // theirs, the longer of the two at least three times `edits`.
        private bool MayBeWithin(int length, int edits)
        {
            if (edits == 1) {
                return all.Count > 0;
            }
            return Math.Max(Math.Min(length + edits, longestForm), length) / 3 >= edits;
        }

        private static void Add(Dictionary<string, List<Keyed>> map, string key, Keyed k)
        {
            List<Keyed> list;
            if (!map.TryGetValue(key, out list)) {
                list = new List<Keyed>(1);
                map.Add(key, list);
            } else if (list.Contains(k)) {
                return;
            }
            list.Add(k);
        }
    }
}
