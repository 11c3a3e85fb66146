// The streamer's music: the audio files of the chosen folders, indexed by
// their tags, kept in a cache file between starts and brought up to date
// from the folders (at Open, and every so often while it runs). Requests are
// matched against the latest index; a song's Song object stays the same
// while its file does not change.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Library
{
    public sealed class MusicLibrary : ISongSource, IDisposable
    {
        private sealed class Snapshot
        {
            public Dictionary<string, LibraryEntry> Entries;
            public Dictionary<string, Song> SongsByPath;
            public List<Song> Songs;
            public SongMatcher Matcher;
        }

        private readonly List<string> folders;
        private readonly string cachePath;
        private readonly Action<string> log;
        private readonly object refreshLock = new object();
        private readonly ManualResetEvent stopping = new ManualResetEvent(false);
        private volatile Snapshot current;
        // While the first read of the folders goes on with no index to start
        // from: how many files it has looked at; -1 once the library is whole.
        private volatile int loadingProgress = 0;
        private Thread thread;
        private TimeSpan interval;
        private bool refreshAtOnce;

        // cachePath: the index file, or null for none.
        public MusicLibrary(IEnumerable<string> folders, string cachePath, Action<string> log)
        {
            if (folders == null) {
                throw new ArgumentNullException("folders");
            }
            this.folders = folders.Where(f => !string.IsNullOrWhiteSpace(f)).Select(f => f.Trim()).ToList();
            this.cachePath = cachePath;
            Action<string> sink = log ?? (line => { });
            this.log = line => sink(LogText.Sentence("Music library: " + line));
            current = Build(new List<LibraryEntry>(), null);
        }

        public int Count
        {
            get { return current.Songs.Count; }
        }

        public string Name
        {
            get { return "the music library"; }
        }

        public IList<Song> Songs
        {
            get { return current.Songs.AsReadOnly(); }
        }

        public IList<LibraryEntry> Entries
        {
            get { return current.Entries.Values.ToList(); }
        }

        // Reads the cache, then the folders for what changed since.
        public ScanReport Open()
        {
            LoadIndex();
            return Refresh();
        }

        // Takes the songs of the cache, as they were at the last look at the
        // folders (none when there is no cache yet).
        public void LoadIndex()
        {
            if (cachePath != null) {
                string problem;
                List<LibraryEntry> cached = LibraryCache.Load(cachePath, out problem);
                if (problem != null) {
                    log(problem + "; reading the folders");
                }
                current = Build(cached, null);
                if (cached.Count > 0) {
                    loadingProgress = -1;
                }
            }
        }

        // Whether the library is still being read for the first time, and
        // how many files were looked at so far (-1 once it is whole).
        public int LoadingProgress
        {
            get { return loadingProgress; }
        }

        // Looks at the folders again and takes in what was added, changed or
        // removed. Safe to call from any thread.
        public ScanReport Refresh()
        {
            lock (refreshLock) {
                Snapshot before = current;
                ScanReport report;
                Action<List<LibraryEntry>> batch = null;
                if (loadingProgress >= 0) {
                    // A first read: what it found so far can be requested.
                    batch = found => {
                        current = Build(found, current);
                        loadingProgress = found.Count;
                    };
                }
                // Files whose names are not UTF-8 are read through links kept
                // beside the index.
                string links = cachePath == null ? null
                                                 : System.IO.Path.Combine(System.IO.Path.GetDirectoryName(cachePath),
                                                                          "linked-names");
                List<LibraryEntry> entries =
                    LibraryScanner.Scan(folders, before.Entries, TagReader.Read, log, out report, batch, links);
                if (report.Differs || before.Entries.Count != entries.Count) {
                    current = Build(entries, current);
                    if (cachePath != null) {
                        try {
                            LibraryCache.Save(cachePath, entries);
                        } catch (Exception e) {
                            if (!(e is System.IO.IOException || e is UnauthorizedAccessException)) {
                                throw;
                            }
                            log("The index was not saved to " + cachePath + ": " + e.Message);
                        }
                    }
                    log(report.ToString());
                }
                loadingProgress = -1;
                return report;
            }
        }

        // Refreshes every `every` on a thread of its own until Stop; with
        // `now`, the first refresh comes at once.
        public void Start(TimeSpan every, bool now = false)
        {
            refreshAtOnce = now;
            if (thread != null) {
                return;
            }
            interval = every;
            stopping.Reset();
            thread = new Thread(Run) { IsBackground = true, Name = "MirovanMusic library" };
            thread.Start();
        }

        public bool Stop(TimeSpan timeout)
        {
            stopping.Set();
            if (thread == null) {
                return true;
            }
            bool ended = thread.Join(timeout);
            if (ended) {
                thread = null;
            }
            return ended;
        }

        public void Dispose()
        {
            Stop(TimeSpan.FromSeconds(5));
        }

        public SongMatch Match(string query)
        {
            int progress = loadingProgress;
            SongMatch m = current.Matcher.Find(query);
            return m.Song == null && progress >= 0 ? m.WhileLoading(progress) : m;
        }

        public IList<LyricLine> LyricsOf(Song song)
        {
            if (song == null || song.Path == null) {
                return song == null ? new List<LyricLine>() : song.Lyrics;
            }
            return LyricsFiles.For(song.Path, log);
        }

        private void Run()
        {
            try {
                if (refreshAtOnce) {
                    Refresh();
                }
                while (!stopping.WaitOne(interval)) {
                    Refresh();
                }
            } catch (Exception e) {
                // Not to end the host: the index stays as it was.
                log("Refreshing stopped by an error: " + e.Message);
            }
        }

        private static Snapshot Build(List<LibraryEntry> entries, Snapshot before)
        {
            var s = new Snapshot {
                Entries = new Dictionary<string, LibraryEntry>(StringComparer.Ordinal),
                SongsByPath = new Dictionary<string, Song>(StringComparer.Ordinal),
                Songs = new List<Song>(),
            };
            foreach (LibraryEntry e in entries) {
                if (s.Entries.ContainsKey(e.Path)) {
                    continue;
                }
                s.Entries.Add(e.Path, e);
                if (!e.IsReadable) {
                    continue;
                }
                Song song;
                LibraryEntry old;
                if (before == null || !before.SongsByPath.TryGetValue(e.Path, out song) ||
                    !before.Entries.TryGetValue(e.Path, out old) || !ReferenceEquals(old, e)) {
                    song = e.ToSong();
                }
                s.SongsByPath.Add(e.Path, song);
                s.Songs.Add(song);
            }
            s.Matcher = new SongMatcher(s.Songs);
            return s;
        }
    }
}
