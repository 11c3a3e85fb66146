// Finds the song a request means among many. Each song is known by its
// title as written and by its plain name (TitleDecorations), alone or with
// any of its artists either way round ("晴天 林远", "林远 - 晴天", "林远的晴天"),
// by the pinyin of its name ("qingtian", "qing tian", "qíng tiān") and its
// initials ("qt"), every form a SongKey (width, case, traditional characters
// folded). Made once per set of songs, at its first request; a lookup is a
// few dictionary probes.
// What finds no song is answered, in this order: the artist's songs when the
// words name an artist; else the closest form by edits; else the longest
// title the words hold; else the songs of the artist fewest edits away. A
// pick is made only when a whole form is the words: a near miss is a
// suggestion, never a song started.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public sealed class SongMatcher
    {
        // How many of an artist's songs an answer names.
        public const int ArtistSongsShown = 5;

        private sealed class Keyed
        {
            public Song Song;
            public int Order;
            // The title as written, and its plain name.
            public string Full;
            public string Plain;
            // The artist as a whole, then each artist named in it or in the title.
            public List<string> Artists;
            // What a near miss is compared with.
            public string[] Forms;
        }

        private Dictionary<string, List<Keyed>> exact;
        private Dictionary<string, List<Keyed>> plain;
        private Dictionary<string, List<Keyed>> pinyin;
        private Dictionary<string, List<Keyed>> initials;
        private Dictionary<string, List<Keyed>> byArtist;
        private Dictionary<string, string> artistNames;
        // Every title key and plain key: what the words may hold.
        private Dictionary<string, List<Keyed>> titles;
        // The first part of a file's name "A - B" when neither part is an
        // artist the tags know: A may be the title. And those artists.
        private Dictionary<string, List<Keyed>> aliases;
        private HashSet<string> taggedArtists;
        private int longestTitle;
        private int longestArtist;
        private List<Keyed> all;
        // The character pairs of every song's forms: made at the first near
        // miss (a tenth of a second for 20,000 songs), not at every start.
        private Lazy<BigramIndex> pairs;
        private int longestForm;

        private readonly List<Song> list;
        // The tables are made at the first request (a quarter of a second
        // for 20,000 songs), not with the matcher: a start, and each batch
        // of a first read, cost no more than the list.
        private readonly Lazy<bool> tables;

        public SongMatcher(IEnumerable<Song> songs)
        {
            list = new List<Song>(songs);
            tables = new Lazy<bool>(Build);
        }

        private bool Build()
        {
            exact = new Dictionary<string, List<Keyed>>(4 * list.Count, StringComparer.Ordinal);
            plain = new Dictionary<string, List<Keyed>>(4 * list.Count, StringComparer.Ordinal);
            pinyin = new Dictionary<string, List<Keyed>>(2 * list.Count, StringComparer.Ordinal);
            initials = new Dictionary<string, List<Keyed>>(list.Count, StringComparer.Ordinal);
            byArtist = new Dictionary<string, List<Keyed>>(StringComparer.Ordinal);
            artistNames = new Dictionary<string, string>(StringComparer.Ordinal);
            titles = new Dictionary<string, List<Keyed>>(2 * list.Count, StringComparer.Ordinal);
            all = new List<Keyed>(list.Count);
            foreach (Song s in list) {
                all.Add(Key(s));
            }
            // A name read from a file ("A - B") has its artist first unless
            // the library knows B, and not A, as an artist.
            var tagged = new HashSet<string>(StringComparer.Ordinal);
            foreach (Keyed k in all) {
                if (!k.Song.NamedByFile) {
                    tagged.UnionWith(k.Artists);
                }
            }
            taggedArtists = tagged;
            aliases = new Dictionary<string, List<Keyed>>(StringComparer.Ordinal);
            foreach (Keyed k in all) {
                if (k.Song.NamedByFile && k.Artists.Count > 0 && !tagged.Contains(k.Artists[0])) {
                    if (tagged.Contains(k.Full)) {
                        string artist = k.Full;
                        k.Full = k.Plain = k.Artists[0];
                        k.Artists = new List<string> { artist };
                    } else {
                        // Neither side known: "晴天-周杰伦" may be title first.
                        Add(aliases, k.Artists[0], k);
                    }
                }
                Index(k);
            }
            pairs = new Lazy<BigramIndex>(() => new BigramIndex(all.ConvertAll(k => k.Forms)));
            return true;
        }

        public int Count
        {
            get { return list.Count; }
        }

        public SongMatch Find(string query)
        {
            GC.KeepAlive(tables.Value);
            // No title is longer; what is beyond is chatter.
            query = InputBounds.Cut(query ?? "", InputBounds.Title);
            string q = SongKey.Of(query);
            if (q.Length == 0) {
                return SongMatch.None;
            }
            List<Keyed> found;
            if (exact.TryGetValue(q, out found) || plain.TryGetValue(q, out found)) {
                return Pick(found, query);
            }
            string qp = SongKey.Of(TitleDecorations.Plain(query));
            if (qp != q && (exact.TryGetValue(qp, out found) || plain.TryGetValue(qp, out found))) {
                // The words' own decoration ("(DJ版)", "Live") must be the
                // song's, or name its artist: another version is not the one
                // asked for, only suggested.
                int at = q.IndexOf(qp, StringComparison.Ordinal);
                string extra = at < 0 ? "" : q.Remove(at, qp.Length);
                if (extra.Length > 1 && (extra.EndsWith("版", StringComparison.Ordinal) ||
                                         extra.EndsWith("唱", StringComparison.Ordinal))) {
                    extra = extra.Substring(0, extra.Length - 1);  // "（周杰伦版）", "(周杰伦唱)"
                }
                List<Keyed> same = found.FindAll(k => extra.Length == 0 || k.Full.Contains(extra) ||
                                                      k.Artists.Contains(extra));
                return same.Count > 0 ? Pick(same, query) : new SongMatch(null, 0, Pick(found, query).Song);
            }
            string typed = Pinyin.Typed(query);
            if (typed == null && pinyin.TryGetValue(q, out found)) {
                return Pick(found, query);  // "qingtian 周杰伦"
            }
            if (typed != null) {
                if (pinyin.TryGetValue(typed, out found)) {
                    // One syllable is too little to be sure of.
                    return found.TrueForAll(k => k.Plain.Length >= 2) ? Pick(found, query)
                                                                      : new SongMatch(null, 0, First(found).Song);
                }
                if (typed.Length >= 2 && initials.TryGetValue(typed, out found)) {
                    return found.Count == 1 ? Pick(found, query) : new SongMatch(null, 0, First(found).Song);
                }
            }
            List<Keyed> named;
            if (aliases.TryGetValue(q, out found) && !taggedArtists.Contains(q) && byArtist.TryGetValue(q, out named) &&
                named.Count == 1) {
                // Words that only one file's name has in front, and no tag
                // calls an artist: that file's song ("晴天-周杰伦.mp3" for 晴天;
                // or the one song of an artist known by one file name).
                return Pick(found, query);
            }
            if (byArtist.TryGetValue(q, out found) || (typed != null && byArtist.TryGetValue(typed, out found)) ||
                byArtist.TryGetValue(WithoutSongsWord(q), out found)) {
                return ArtistAnswer(found);
            }
            Song near = ClosestTo(query);
            if (near == null) {
                near = Held(q);
            }
            if (near == null) {
                string artist = ClosestArtist(q);
                if (artist != null) {
                    return ArtistAnswer(byArtist[artist]);
                }
            }
            return new SongMatch(null, 0, near);
        }

        // An artist's name a few edits from the words (a third of the longer,
        // at least one; three characters at least), the first in the library's
        // order among equals; null for none.
        private string ClosestArtist(string q)
        {
            if (q.Length < 3) {
                return null;
            }
            int limit = Math.Max(1, q.Length / 3);
            if (q.Length - limit > longestArtist) {
                return null;  // longer than any artist's name could be
            }
            string best = null;
            int bestEdits = int.MaxValue, bestOrder = int.MaxValue;
            foreach (KeyValuePair<string, List<Keyed>> a in byArtist) {
                if (Math.Abs(a.Key.Length - q.Length) > limit) {
                    continue;
                }
                int edits = EditDistance.Within(q, a.Key, Math.Max(1, Math.Max(q.Length, a.Key.Length) / 3));
                int order = a.Value[0].Order;
                if (edits <= Math.Max(1, Math.Max(q.Length, a.Key.Length) / 3) &&
                    (edits < bestEdits || (edits == bestEdits && order < bestOrder))) {
                    best = a.Key;
                    bestEdits = edits;
                    bestOrder = order;
                }
            }
            return best;
        }

        // The song whose form is fewest edits from the words, within a third
        // of the longer of the two (at least one edit); the first song of the
        // library among equals. Asked one number of edits after the other,
        // from one up: the first song within k edits, once none was within
        // fewer, is the answer. For each length a form within k edits can
        // have, only the songs that share enough of the words' character
        // pairs are compared (BigramIndex), in the library's order.
        public Song ClosestTo(string query)
        {
            GC.KeepAlive(tables.Value);
            string q = SongKey.Of(InputBounds.Cut(query ?? "", InputBounds.Title));
            if (q.Length == 0 || all.Count == 0) {
                return null;
            }
            var previous = new int[Math.Max(longestForm, q.Length) + 2];
            var current = new int[previous.Length];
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

        private Keyed Key(Song s)
        {
            var featured = new List<string>();
            string plainTitle = WithoutArtist(TitleDecorations.Plain(s.Title, featured), s.Artist);
            var k = new Keyed { Song = s, Order = all.Count, Full = SongKey.Of(s.Title),
                                Plain = SongKey.Of(plainTitle), Artists = new List<string>() };
            var names = ArtistNames.Of(s.Artist);
            foreach (string f in featured) {
                names.AddRange(ArtistNames.Of(f));
            }
            foreach (string name in names) {
                string a = SongKey.Of(name);
                // "The Beatles" is "beatles" to many.
                string[] keys = a.StartsWith("the", StringComparison.Ordinal) && a.Length > 5 && name.Length > 4 &&
                                        string.Compare(name, 0, "the ", 0, 4, StringComparison.OrdinalIgnoreCase) == 0
                                    ? new[] { a, a.Substring(3) }
                                    : new[] { a };
                foreach (string key in keys) {
                    if (key.Length > 0 && !k.Artists.Contains(key)) {
                        k.Artists.Add(key);
                        if (!artistNames.ContainsKey(key)) {
                            artistNames.Add(key, name);
                        }
                    }
                }
            }
            return k;
        }

        private static readonly char[] Dashes = { '-', '－', '—', '–' };
        private static readonly string[] SongsWords = { "的歌曲", "的歌", "歌曲", "的" };

        // "周杰伦的歌": the artist.
        private static string WithoutSongsWord(string q)
        {
            foreach (string w in SongsWords) {
                if (q.Length > w.Length && q.EndsWith(w, StringComparison.Ordinal)) {
                    return q.Substring(0, q.Length - w.Length);
                }
            }
            return q;
        }

        // A title tagged "artist - name" or "artist-name" (the artist in the
        // title as well): the name.
        private static string WithoutArtist(string title, string artist)
        {
            string a = SongKey.Of(artist);
            int dash = title.IndexOfAny(Dashes);
            if (a.Length == 0 || dash <= 0) {
                return title;
            }
            string left = title.Substring(0, dash), right = title.Substring(dash + 1);
            if (SongKey.Of(left) == a && SongKey.Of(right).Length > 0) {
                return right;
            }
            if (SongKey.Of(right) == a && SongKey.Of(left).Length > 0) {
                return left;
            }
            return title;
        }

        private void Index(Keyed k)
        {
            Add(exact, k.Full, k);
            Add(plain, k.Plain, k);
            Add(titles, k.Full, k);
            Add(titles, k.Plain, k);
            foreach (string a in k.Artists) {
                foreach (string joined in new[] { k.Full + a, a + k.Full, a + "的" + k.Full }) {
                    Add(exact, joined, k);
                }
                foreach (string joined in new[] { k.Plain + a, a + k.Plain, a + "的" + k.Plain }) {
                    Add(plain, joined, k);
                }
                Add(byArtist, a, k);
                longestArtist = Math.Max(longestArtist, a.Length);
                List<string> spoken = Pinyin.Forms(a);
                if (spoken.Count > 0 && a.Length >= 2) {
                    Add(byArtist, spoken[0], k);
                }
            }
            List<string> said = Pinyin.Forms(k.Plain);
            foreach (string p in said) {
                Add(pinyin, p, k);
            }
            if (said.Count > 0) {
                foreach (string a in k.Artists) {
                    List<string> spoken = Pinyin.Forms(a);
                    string sa = spoken.Count > 0 ? spoken[0] : a;
                    Add(pinyin, said[0] + sa, k);
                    Add(pinyin, sa + said[0], k);
                    // The title in pinyin, the artist in characters, and the other way.
                    Add(pinyin, said[0] + a, k);
                    Add(pinyin, a + said[0], k);
                    Add(pinyin, k.Plain + sa, k);
                    Add(pinyin, sa + k.Plain, k);
                }
            }
            string first = Pinyin.Initials(k.Plain);
            if (first != null) {
                Add(initials, first, k);
            }
            var forms = new List<string> { k.Plain };
            Form(forms, k.Full);
            for (int a = 0; a < Math.Min(2, k.Artists.Count); ++a) {
                Form(forms, k.Plain + k.Artists[a]);
                Form(forms, k.Artists[a] + k.Plain);
            }
            if (said.Count > 0) {
                Form(forms, said[0]);
            }
            k.Forms = forms.ToArray();
            foreach (string f in k.Forms) {
                longestForm = Math.Max(longestForm, f.Length);
            }
            longestTitle = Math.Max(longestTitle, Math.Max(k.Full.Length, k.Plain.Length));
        }

        private static void Form(List<string> forms, string form)
        {
            if (!forms.Contains(form)) {
                forms.Add(form);
            }
        }

        // Among songs that match equally: the one whose title is written as
        // the viewer wrote it, then one whose tags name an artist, then the
        // first. (A
        // plain name that is some song's whole title finds that song alone:
        // the plain one comes before its live or other versions.)
        private static SongMatch Pick(List<Keyed> found, string query)
        {
            Keyed best = found[0];
            int bestScore = int.MinValue;
            string typed = query.Trim();
            foreach (Keyed k in found) {
                int score = 0;
                if (typed.IndexOf(k.Song.Title, StringComparison.Ordinal) >= 0) {
                    score += 2;
                }
                if (k.Song.Artist.Length > 0 && !k.Song.NamedByFile) {
                    score += 1;  // an artist the tags name
                }
                if (score > bestScore || (score == bestScore && k.Order < best.Order)) {
                    best = k;
                    bestScore = score;
                }
            }
            return new SongMatch(best.Song, found.Count - 1, null);
        }

        private static Keyed First(List<Keyed> found)
        {
            Keyed first = found[0];
            foreach (Keyed k in found) {
                if (k.Order < first.Order) {
                    first = k;
                }
            }
            return first;
        }

        // A few of the artist's songs, each name once, plain versions first.
        private SongMatch ArtistAnswer(List<Keyed> found)
        {
            var shown = new List<Song>();
            var names = new HashSet<string>(StringComparer.Ordinal);
            foreach (bool plainOnly in new[] { true, false }) {
                foreach (Keyed k in found) {
                    if (shown.Count < ArtistSongsShown && (!plainOnly || k.Full == k.Plain) && names.Add(k.Plain)) {
                        shown.Add(k.Song);
                    }
                }
            }
            string artist = null;
            foreach (string a in found[0].Artists) {
                List<Keyed> songs;
                if (byArtist.TryGetValue(a, out songs) && ReferenceEquals(songs, found)) {
                    artist = artistNames[a];
                    break;
                }
            }
            var distinct = new HashSet<string>(StringComparer.Ordinal);
            foreach (Keyed k in found) {
                distinct.Add(k.Plain);
            }
            return SongMatch.ForArtist(artist ?? found[0].Song.Artist, shown, distinct.Count);
        }

        // The longest title (two characters at least) that the words hold,
        // as in "晴天 谢谢主播"; the first song of it.
        private Song Held(string q)
        {
            for (int length = Math.Min(q.Length - 1, longestTitle); length >= 2; --length) {
                Keyed best = null;
                for (int start = 0; start + length <= q.Length; ++start) {
                    List<Keyed> found;
                    if (titles.TryGetValue(q.Substring(start, length), out found)) {
                        Keyed first = First(found);
                        if (best == null || first.Order < best.Order) {
                            best = first;
                        }
                    }
                }
                if (best != null) {
                    return best.Song;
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
            if (key.Length == 0) {
                return;
            }
            List<Keyed> list;
            if (!map.TryGetValue(key, out list)) {
                list = new List<Keyed>(1);
                map.Add(key, list);
            } else if (ReferenceEquals(list[list.Count - 1], k)) {
                // Songs are indexed one after the other: a repeat is the last one.
                return;
            }
            list.Add(k);
        }
    }
}
