// Brings an index up to date with the music folders: every audio file is
// looked at (size and time of change), and only files that are new or have
// changed are read; files that are gone leave the index.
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

        // The entries of the folders now, reusing those of `known` for files
        // whose size and time of change are the same. `log` hears each file
        // that is skipped when it is first read.
        public static List<LibraryEntry> Scan(IEnumerable<string> folders, IDictionary<string, LibraryEntry> known,
                                              FileReader read, Action<string> log, out ScanReport report)
        {
            var clock = Stopwatch.StartNew();
            report = new ScanReport();
            var result = new List<LibraryEntry>();
            var seen = new HashSet<string>(StringComparer.Ordinal);
            foreach (string folder in folders) {
                var root = new DirectoryInfo(folder);
                if (!root.Exists) {
                    ++report.FoldersMissing;
                    Log(log, "the music folder " + folder + " does not exist");
                    continue;
                }
                Walk(root, seen, known, read, log, result, report);
            }
            foreach (string path in known.Keys) {
                if (!seen.Contains(path)) {
                    ++report.Removed;
                }
            }
            report.Files = result.Count;
            report.Took = clock.Elapsed;
            return result;
        }

        private static void Walk(DirectoryInfo root, HashSet<string> seen, IDictionary<string, LibraryEntry> known,
                                 FileReader read, Action<string> log, List<LibraryEntry> result, ScanReport report)
        {
            var pending = new Stack<DirectoryInfo>();
            pending.Push(root);
            while (pending.Count > 0) {
                DirectoryInfo dir = pending.Pop();
                FileSystemInfo[] children;
                try {
                    children = dir.GetFileSystemInfos();
                } catch (Exception e) {
                    if (!(e is IOException || e is UnauthorizedAccessException || e is System.Security.SecurityException)) {
                        throw;
                    }
                    Log(log, "the music folder " + dir.FullName + " is unreadable: " + e.Message);
                    continue;
                }
                // Sorted, so that the library's order (and its first match
                // among equals) does not depend on the file system.
                Array.Sort(children, (a, b) => string.CompareOrdinal(a.Name, b.Name));
                for (int i = children.Length - 1; i >= 0; --i) {
                    var sub = children[i] as DirectoryInfo;
                    // Linked folders are not followed: they may loop.
                    if (sub != null && (sub.Attributes & FileAttributes.ReparsePoint) == 0) {
                        pending.Push(sub);
                    }
                }
                foreach (FileSystemInfo child in children) {
                    var file = child as FileInfo;
                    if (file == null || !AudioFiles.IsAudio(file.Name) || !seen.Add(file.FullName)) {
                        continue;
                    }
                    LibraryEntry entry = Look(file, known, read, log, report);
                    if (entry != null) {
                        result.Add(entry);
                    }
                }
            }
        }

        private static LibraryEntry Look(FileInfo file, IDictionary<string, LibraryEntry> known, FileReader read,
                                         Action<string> log, ScanReport report)
        {
            long size, modified;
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
