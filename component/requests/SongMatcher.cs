// Finds the song a request means among many: by title, "title artist" or
// "artist title", each compared as a SongKey. Built once per set of songs;
// a lookup is a few dictionary probes, and only a miss looks at every title
// for the closest one.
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
            public int Order;
        }

        private readonly Dictionary<string, List<Keyed>> byTitle = new Dictionary<string, List<Keyed>>();
        private readonly Dictionary<string, List<Keyed>> byTitleAndArtist = new Dictionary<string, List<Keyed>>();
        private readonly List<Keyed> all = new List<Keyed>();

        public SongMatcher(IEnumerable<Song> songs)
        {
            foreach (Song s in songs) {
                var k = new Keyed { Song = s, Title = SongKey.Of(s.Title), Order = all.Count };
                all.Add(k);
                Add(byTitle, k.Title, k);
                string artist = SongKey.Of(s.Artist);
                if (artist.Length > 0) {
                    Add(byTitleAndArtist, k.Title + artist, k);
                    Add(byTitleAndArtist, artist + k.Title, k);
                }
            }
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

        // The song a near miss most likely meant: a title the words begin
        // with (the artist mistyped), else the title fewest edits away, within
        // a third of its length (at least one edit).
        private Song Closest(string q)
        {
            Keyed best = null;
            int bestDistance = int.MaxValue;
            foreach (Keyed k in all) {
                if (k.Title.Length >= 2 && q.Length > k.Title.Length &&
                    q.StartsWith(k.Title, StringComparison.Ordinal)) {
                    if (best == null || bestDistance > 0 || k.Title.Length > best.Title.Length) {
                        best = k;
                        bestDistance = 0;
                    }
                    continue;
                }
                if (bestDistance == 0) {
                    continue;
                }
                int limit = Math.Max(1, Math.Max(k.Title.Length, q.Length) / 3);
                limit = Math.Min(limit, bestDistance - 1);
                if (limit < 1) {
                    continue;
                }
                int d = EditDistance.Within(q, k.Title, limit);
                if (d <= limit) {
                    best = k;
                    bestDistance = d;
                }
            }
            return best == null ? null : best.Song;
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
