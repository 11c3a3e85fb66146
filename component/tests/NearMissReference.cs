// The closest title written plainly, as the rule reads: every song's plain
// name, its title as written, "name artist", "artist name" (the artist field
// whole and its first name of several) and the name's
// pinyin compared with the words by the whole table of edits, the fewest
// edits within a third of the longer (at least one) winning, the first song
// of the library among equals. Slow on purpose: what the matcher's index
// must answer the same as.
using System;
using System.Collections.Generic;
using System.Linq;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public sealed class NearMissReference
    {
        // What the reference found for one request.
        public sealed class Answer
        {
            // A song's title or either combination is the words exactly.
            public bool Exact;
            public Song Suggestion;
            // How it was found: "edits", or null for nothing.
            public string By;
            public int Distance;
            // Songs other than Suggestion as few edits away.
            public int Tied;
        }

        private readonly List<Song> songs;
        private readonly List<string[]> forms = new List<string[]>();

        public NearMissReference(IEnumerable<Song> songs)
        {
            this.songs = new List<Song>(songs);
            foreach (Song s in this.songs) {
                string title = SongKey.Of(s.Title);
                string name = SongKey.Of(TitleDecorations.Plain(s.Title));
                var f = new List<string> { name, title };
                // The artist field whole, and its first name of several.
                List<string> artists = ArtistNames.Of(s.Artist).ConvertAll(SongKey.Of);
                foreach (string artist in artists.Distinct().Where(a => a.Length > 0).Take(2)) {
                    f.Add(name + artist);
                    f.Add(artist + name);
                }
                List<string> said = Pinyin.Forms(name);
                if (said.Count > 0) {
                    f.Add(said[0]);
                }
                forms.Add(f.ToArray());
            }
        }

        public Answer Ask(string query)
        {
            var a = new Answer();
            string q = SongKey.Of(query);
            if (q.Length == 0) {
                return a;
            }
            foreach (string[] f in forms) {
                if (Array.IndexOf(f, q) >= 0) {
                    a.Exact = true;
                    return a;
                }
            }
            int best = int.MaxValue;
            for (int i = 0; i < songs.Count; ++i) {
                int nearest = int.MaxValue;
                foreach (string form in forms[i]) {
                    int d = Levenshtein(q, form);
                    if (d <= Math.Max(1, Math.Max(form.Length, q.Length) / 3)) {
                        nearest = Math.Min(nearest, d);
                    }
                }
                if (nearest < best) {
                    best = nearest;
                    a.Suggestion = songs[i];
                    a.Tied = 0;
                } else if (nearest == best && nearest != int.MaxValue) {
                    ++a.Tied;
                }
            }
            if (a.Suggestion != null) {
                a.By = "edits";
                a.Distance = best;
            }
            return a;
        }

        // Insertions, deletions and substitutions of UTF-16 units, the whole
        // table.
        public static int Levenshtein(string a, string b)
        {
            var d = new int[a.Length + 1, b.Length + 1];
            for (int i = 0; i <= a.Length; ++i) {
                d[i, 0] = i;
            }
            for (int j = 0; j <= b.Length; ++j) {
                d[0, j] = j;
            }
            for (int i = 1; i <= a.Length; ++i) {
                for (int j = 1; j <= b.Length; ++j) {
                    int substitute = d[i - 1, j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
                    d[i, j] = Math.Min(substitute, Math.Min(d[i - 1, j], d[i, j - 1]) + 1);
                }
            }
            return d[a.Length, b.Length];
        }
    }
}
