// Brings an index up to date with the music folders: every audio file is
// looked at (size and time of change), and only files that are new or have
// changed are read; files that are gone leave the index. Linked folders are
// followed unless they lead back into the library.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;

namespace MirovanMusicBLL.Library
{
    public sealed class ScanReport
    {
        public int Files;
        public int Added;
        public int Changed;
        public int Removed;
        public int Unreadable;
        public int FoldersMissing;
        public TimeSpan Took;

        public bool Differs
        {
            get { return Added + Changed + Removed > 0; }
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture,
                                 "{0} audio files ({1} added, {2} changed, {3} removed, {4} unreadable), looked at in {5:0.000} s",
                                 Files, Added, Changed, Removed, Unreadable, Took.TotalSeconds);
        }
    }

    public static class LibraryScanner
    {
        public delegate LibraryEntry FileReader(string path, long size, long modifiedTicks);

        // How often, at most, a first read shows what it has so far.
        public static readonly TimeSpan BatchEvery = TimeSpan.FromSeconds(1);

        // The entries of the folders now, reusing those of `known` for files
        // whose size and time of change are the same. `log` hears each file
        // that is skipped when it is first read; `batch`, when given, hears
        // the entries found so far every BatchEvery while the scan goes on.
        // `links`: the folder for the links to files whose names are not
        // UTF-8 (RawNames); null to skip those files with a log line.
        public static List<LibraryEntry> Scan(IEnumerable<string> folders, IDictionary<string, LibraryEntry> known,
                                              FileReader read, Action<string> log, out ScanReport report,
                                              Action<List<LibraryEntry>> batch = null, string links = null)
        {
            var clock = Stopwatch.StartNew();
            report = new ScanReport();
            var walk = new WalkState { Known = known, Read = read, Log = log, Report = report, Batch = batch,
                                       Result = new List<LibraryEntry>(), Clock = clock, Links = links };
            foreach (string folder in folders) {
                var root = new DirectoryInfo(folder);
                if (!root.Exists) {
                    ++report.FoldersMissing;
                    Log(log, "the music folder " + folder + " does not exist");
                    continue;
                }
                Walk(root, walk);
            }
            foreach (string path in known.Keys) {
                if (!walk.Seen.Contains(path)) {
                    ++report.Removed;
                }
            }
            report.Files = walk.Result.Count;
            report.Took = clock.Elapsed;
            return walk.Result;
        }

        private sealed class WalkState
        {
            public readonly HashSet<string> Seen = new HashSet<string>(StringComparer.Ordinal);
            // The folders walked, by where they really are: a linked folder
            // that leads to one of them (or above one) would walk it again,
            // or for ever.
            public readonly HashSet<string> RealFolders = new HashSet<string>(StringComparer.Ordinal);
            public IDictionary<string, LibraryEntry> Known;
            public FileReader Read;
            public Action<string> Log;
            public ScanReport Report;
            public Action<List<LibraryEntry>> Batch;
            public List<LibraryEntry> Result;
            public Stopwatch Clock;
            public TimeSpan LastBatch;
            public string Links;
        }

        private static void Walk(DirectoryInfo root, WalkState w)
        {
            var pending = new Stack<KeyValuePair<DirectoryInfo, string>>();
            string rootReal = RealPath.Of(root.FullName) ?? root.FullName;
            if (!w.RealFolders.Add(rootReal)) {
                return;  // a music folder given twice, or inside a linked one already walked
            }
            pending.Push(new KeyValuePair<DirectoryInfo, string>(root, rootReal));
            while (pending.Count > 0) {
                KeyValuePair<DirectoryInfo, string> top = pending.Pop();
                DirectoryInfo dir = top.Key;
                FileSystemInfo[] children;
                try {
                    children = dir.GetFileSystemInfos();
                } catch (Exception e) {
                    if (!(e is IOException || e is UnauthorizedAccessException || e is System.Security.SecurityException)) {
                        throw;
                    }
                    Log(w.Log, "the music folder " + dir.FullName + " is unreadable: " + e.Message);
                    continue;
                }
                // Sorted, so that the library's order (and its first match
                // among equals) does not depend on the file system.
                Array.Sort(children, (a, b) => string.CompareOrdinal(a.Name, b.Name));
                for (int i = children.Length - 1; i >= 0; --i) {
                    var sub = children[i] as DirectoryInfo;
                    if (sub == null) {
                        continue;
                    }
                    string real = top.Value + Path.DirectorySeparatorChar + sub.Name;
                    if ((sub.Attributes & FileAttributes.ReparsePoint) != 0) {
                        real = RealPath.Of(sub.FullName);
                        if (real == null) {
                            Log(w.Log, "the linked folder " + sub.FullName + " leads nowhere; not followed");
                            continue;
                        }
                        if (Loops(w.RealFolders, real)) {
                            Log(w.Log, "the linked folder " + sub.FullName + " leads to " + real +
                                           ", which is already in the library (a loop); not followed");
                            continue;
                        }
                    }
                    if (w.RealFolders.Add(real)) {
                        pending.Push(new KeyValuePair<DirectoryInfo, string>(sub, real));
                    }
                }
                bool unreadableNames = false;
                foreach (FileSystemInfo child in children) {
                    var file = child as FileInfo;
                    if (file == null || !AudioFiles.IsAudio(file.Name) || !w.Seen.Add(file.FullName)) {
                        continue;
                    }
                    if (file.Name.IndexOf('\uFFFD') >= 0 && w.Links != null && RawNames.Supported) {
                        unreadableNames = true;  // read by their bytes below
                        continue;
                    }
                    LibraryEntry entry = Look(file, w.Known, w.Read, w.Log, w.Report);
                    if (entry != null) {
                        w.Result.Add(entry);
                    }
                }
                if (unreadableNames) {
                    Linked(dir, w);
                }
                if (w.Batch != null && w.Clock.Elapsed - w.LastBatch >= BatchEvery) {
                    w.Batch(new List<LibraryEntry>(w.Result));
                    w.LastBatch = w.Clock.Elapsed;
                }
            }
        }

        // The audio files of the folder whose names are not UTF-8, through
        // links with readable names.
        private static void Linked(DirectoryInfo dir, WalkState w)
        {
            foreach (byte[] name in RawNames.NotUtf8(dir.FullName)) {
                string readable = RawNames.Decode(name);
                if (!AudioFiles.IsAudio(readable)) {
                    continue;
                }
                string shown = Path.Combine(dir.FullName, readable);
                string why;
                string link = RawNames.Link(dir.FullName, name, w.Links, out why);
                if (link == null) {
                    ++w.Report.Unreadable;
                    Log(w.Log, "skipped " + shown + ": its name is not UTF-8 and " + why);
                    continue;
                }
                var file = new FileInfo(link);
                if (!file.Exists || !w.Seen.Add(link)) {
                    continue;
                }
                LibraryEntry entry = Look(file, w.Known, w.Read, w.Log, w.Report);
                if (entry != null) {
                    w.Result.Add(entry);
                }
            }
        }

        // Whether a folder really at `real` was walked already, or holds one
        // that was (a link to an ancestor).
        private static bool Loops(HashSet<string> walked, string real)
        {
            if (walked.Contains(real)) {
                return true;
            }
            string prefix = real.TrimEnd(Path.DirectorySeparatorChar) + Path.DirectorySeparatorChar;
            foreach (string w in walked) {
                if (w.StartsWith(prefix, StringComparison.Ordinal)) {
                    return true;
                }
            }
            return false;
        }

        private static LibraryEntry Look(FileInfo file, IDictionary<string, LibraryEntry> known, FileReader read,
                                         Action<string> log, ScanReport report)
        {
            long size, modified;
            if (file.Name.IndexOf('\uFFFD') >= 0) {
                // The runtime lists a name that is not UTF-8 with U+FFFD for
                // the bytes it can't read, and can't open the file by it.
                ++report.Unreadable;
                Log(log, "skipped " + file.FullName + ": its name is not UTF-8 (an older system's code page?); " +
                             "renamed in UTF-8 it can be read");
                return null;
            }
            try {
                size = file.Length;
                modified = file.LastWriteTimeUtc.Ticks;
            } catch (IOException) {
                return null;  // gone since the folder was listed
            }
            LibraryEntry before;
            bool had = known.TryGetValue(file.FullName, out before);
            if (had && before.SameFileAs(size, modified)) {
                if (!before.IsReadable) {
                    ++report.Unreadable;
                }
                return before;
            }
            LibraryEntry entry = read(file.FullName, size, modified);
            if (had) {
                ++report.Changed;
            } else {
                ++report.Added;
            }
            if (!entry.IsReadable) {
                ++report.Unreadable;
                Log(log, "skipped " + file.FullName + ": " + entry.Error);
            }
            return entry;
        }

        private static void Log(Action<string> log, string line)
        {
            if (log != null) {
                log(line);
            }
        }
    }
}
