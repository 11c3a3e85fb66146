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
            // The title, and with an artist also "title artist" and
            // "artist title": what a near miss is compared with.
            public string[] Forms;
            public int Order;
        }

        private readonly Dictionary<string, List<Keyed>> byTitle;
        private readonly Dictionary<string, List<Keyed>> byTitleAndArtist;
        private readonly List<Keyed> all;
        // For each character, the songs (indices into all) whose title or
        // artist holds it.
        private readonly Dictionary<char, List<int>> byCharacter = new Dictionary<char, List<int>>();
        private readonly int longestTitle;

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
                longestTitle = Math.Max(longestTitle, k.Title.Length + artist.Length);
                AddCharacters(k.Title, k.Order);
                AddCharacters(artist, k.Order);
                if (artist.Length > 0) {
                    Add(byTitleAndArtist, k.Forms[1], k);
                    Add(byTitleAndArtist, k.Forms[2], k);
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

        // The song a near miss most likely meant: the longest title the
        // words begin with (the artist mistyped), else the title fewest edits
        // away, within a third of its length (at least one edit); the first
        // such song of the library among equals. Only titles that share
        // enough of the words' characters are compared: each character of
        // the words that a title lacks costs at least one edit.
        private Song Closest(string q)
        {
            for (int length = q.Length - 1; length >= 2; --length) {
                List<Keyed> prefixed;
                if (byTitle.TryGetValue(q.Substring(0, length), out prefixed)) {
                    return prefixed[0].Song;
                }
            }
            var distinct = new HashSet<char>(q);
            var shared = new int[all.Count];
            var touched = new List<int>();
            foreach (char c in distinct) {
                List<int> titles;
                if (!byCharacter.TryGetValue(c, out titles)) {
                    continue;
                }
                foreach (int index in titles) {
                    if (shared[index]++ == 0) {
                        touched.Add(index);
                    }
                }
            }
            Keyed best = null;
            int bestDistance = int.MaxValue;
            var previous = new int[longestTitle + 1];
            var current = new int[longestTitle + 1];
            foreach (int index in touched) {
                Keyed k = all[index];
                foreach (string form in k.Forms) {
                    int limit = Math.Min(Math.Max(1, Math.Max(form.Length, q.Length) / 3), bestDistance);
                    // shared counts the title's and the artist's characters: a
                    // bound for every form.
                    if (distinct.Count - shared[index] > limit) {
                        continue;
                    }
                    int d = EditDistance.Within(q, form, limit, previous, current);
                    if (d <= limit && (d < bestDistance || k.Order < best.Order)) {
                        best = k;
                        bestDistance = d;
                    }
                }
            }
            return best == null ? null : best.Song;
        }

        // Notes that song `order` holds the characters of `text`, once each.
        private void AddCharacters(string text, int order)
        {
            foreach (char c in text) {
                List<int> songs;
                if (!byCharacter.TryGetValue(c, out songs)) {
                    songs = new List<int>();
                    byCharacter.Add(c, songs);
                }
                if (songs.Count == 0 || songs[songs.Count - 1] != order) {
                    songs.Add(order);
                }
            }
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
