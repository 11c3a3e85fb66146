// The music library's benchmark: a generated library of small tagged files
// (copies of one short tone, each with tags of its own), scanned cold (no
// index) and warm (index kept, nothing changed), brought up to date after a
// few changes, and requests matched against it. Run by scripts/bench-music.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class MusicBench
    {
        private static readonly string[] Words = { "晴天", "夜航", "海边", "小城", "灯火", "Blue", "Hour", "Night",
                                                   "远方", "风", "雨", "River", "Light", "梦", "Road", "星空" };

        public static int Run(int count)
        {
            using (var root = new MusicFolder("bench-music")) {
                string music = Path.Combine(root.Path, "music");
                string cache = Path.Combine(root.Path, "data", LibraryCache.FileName);
                var clock = Stopwatch.StartNew();
                Generate(music, count);
                Report("generate {0} files (not a figure)", clock.Elapsed, count);

                var cold = new MusicLibrary(new[] { music }, cache, null);
                clock.Restart();
                ScanReport first = cold.Open();
                TimeSpan coldTime = clock.Elapsed;
                Report("cold scan: {0} files read, index written", coldTime, first.Added);

                var warmTimes = new List<double>();
                MusicLibrary warm = null;
                for (int i = 0; i < 5; ++i) {
                    warm = new MusicLibrary(new[] { music }, cache, null);
                    clock.Restart();
                    ScanReport again = warm.Open();
                    warmTimes.Add(clock.Elapsed.TotalSeconds);
                    if (again.Added + again.Changed + again.Removed != 0 || warm.Count != count) {
                        Console.WriteLine("FAIL the warm start read files again: " + again);
                        return 1;
                    }
                }
                warmTimes.Sort();
                Report("warm start (index + every file looked at), median of 5: {0} songs", Seconds(warmTimes[2]),
                       warm.Count);

                var indexOnly = new MusicLibrary(new[] { music }, cache, null);
                clock.Restart();
                indexOnly.LoadIndex();
                Report("index alone (songs usable before the folders are looked at): {0} songs", clock.Elapsed,
                       indexOnly.Count);

                // A few changes: 10 files retagged, 5 removed, 5 added.
                string[] files = Directory.GetFiles(music, "*.flac", SearchOption.AllDirectories);
                Array.Sort(files, StringComparer.Ordinal);
                for (int i = 0; i < 10; ++i) {
                    Retag(files[i * 7], "改过的歌 " + i, "改过");
                    File.SetLastWriteTimeUtc(files[i * 7], DateTime.UtcNow.AddMinutes(1));
                }
                for (int i = 0; i < 5; ++i) {
                    File.Delete(files[files.Length - 1 - i]);
                    string added = Path.Combine(music, "added-" + i + ".flac");
                    File.Copy(files[1], added);
                    Retag(added, "新加的歌 " + i, "新");
                }
                clock.Restart();
                ScanReport changes = warm.Refresh();
                Report("refresh after 10 changed, 5 removed, 5 added: " + changes, clock.Elapsed);

                // The songs as the library has them now, to be asked for.
                Match(warm, warm.Songs.Select(song => new KeyValuePair<string, string>(song.Title, song.Artist))
                                .ToList());
            }
            Covers(Math.Max(100, count / 5));
            return 0;
        }

        // MP3 files of real size (4 MB, the audio a hole in the file) with a
        // 745 KB cover each: a cold scan, and the tag library's own reading
        // of some of them for comparison.
        private static void Covers(int count)
        {
            using (var root = new MusicFolder("bench-covers")) {
                string music = Path.Combine(root.Path, "music");
                Directory.CreateDirectory(music);
                string cover = Path.Combine(root.Path, "cover.jpg");
                AudioFixtures.Run("ffmpeg", new[] { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                    "-i", "nullsrc=s=900x900,geq=random(1)*255:random(1)*255:128",
                                                    "-frames:v", "1", "-q:v", "2", cover });
                string template = Path.Combine(root.Path, "template.mp3");
                AudioFixtures.Run("ffmpeg", new[] { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                    "-i", "sine=duration=0.5", "-i", cover, "-map", "0:a", "-map", "1",
                                                    "-c:v", "copy", "-id3v2_version", "3", "-disposition:v",
                                                    "attached_pic", "-metadata", "title=封面歌", "-metadata",
                                                    "artist=歌手", template });
                long size = new FileInfo(template).Length;
                var clock = Stopwatch.StartNew();
                for (int i = 0; i < count; ++i) {
                    string folder = Path.Combine(music, "album-" + (i / 100).ToString("000", CultureInfo.InvariantCulture));
                    Directory.CreateDirectory(folder);
                    string path = Path.Combine(folder, i.ToString("00000", CultureInfo.InvariantCulture) + ".mp3");
                    File.Copy(template, path);
                    using (var f = new FileStream(path, FileMode.Open, FileAccess.Write)) {
                        f.SetLength(4 << 20);  // a real song's size; the rest a hole
                    }
                }
                Report("generate {0} files with a {1} KB cover, 4 MB each (not a figure)", clock.Elapsed, count,
                       size / 1024);
                // The files at rest, as a library is: written out, not still
                // being flushed while they are read.
                AudioFixtures.Run("sync", new string[0]);
                var cold = new MusicLibrary(new[] { music }, Path.Combine(root.Path, "index.json"), null);
                clock.Restart();
                ScanReport report = cold.Open();
                TimeSpan took = clock.Elapsed;
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                                "cold scan of files with covers: {0} files in {1:0.00} s, {2:0} files/s, {3:0} us a file",
                                                report.Files, took.TotalSeconds, report.Files / took.TotalSeconds,
                                                took.TotalMilliseconds * 1000 / report.Files));
                string[] files = Directory.GetFiles(music, "*.mp3", SearchOption.AllDirectories);
                int sample = Math.Min(500, files.Length);
                clock.Restart();
                for (int i = 0; i < sample; ++i) {
                    using (TagLib.File f = TagLib.File.Create(files[i])) {
                        GC.KeepAlive(f.Tag.Title);
                    }
                }
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                                "the same files through the tag library (the cover read): {0:0} us a file",
                                                clock.Elapsed.TotalMilliseconds * 1000 / sample));
            }
        }

        private static void Match(MusicLibrary library, List<KeyValuePair<string, string>> tags)
        {
            var random = new Random(1);
            var hits = new List<string>();
            var misses = new List<string>();
            var typos = new List<string>();
            var unrelated = new List<string>();
            for (int i = 0; i < 2000; ++i) {
                KeyValuePair<string, string> t = tags[random.Next(tags.Count)];
                switch (i % 4) {
                    case 0: hits.Add(t.Key); break;
                    case 1: hits.Add(t.Key + " " + t.Value); break;
                    case 2: hits.Add("《" + t.Value + "》 " + t.Key.ToUpperInvariant()); break;
                    default: hits.Add(FullWidth(t.Key)); break;
                }
                misses.Add(t.Key.Substring(0, t.Key.Length - 1) + "错");
                // A character of the title's first word wrong, or one left
                // out, and the artist named: full-width every other time.
                string typo = t.Key.Remove(1, 1).Insert(1, i % 3 == 0 ? "" : "错");
                typos.Add(i % 2 == 0 ? typo + " " + t.Value : FullWidth(t.Value + " " + typo));
                // Words of the library's characters that come close to no
                // song: every number of edits up to a third is looked for.
                unrelated.Add(t.Key.Substring(t.Key.Length - 3) + " " + t.Key.Substring(0, 2) + "的歌");
            }
            // The matcher makes its index of character pairs at the first
            // near miss.
            var first = Stopwatch.StartNew();
            library.Match(misses[0]);
            Report("the first near miss (the index of character pairs made)", first.Elapsed);
            foreach (var set in new[] { new { Name = "hits (title, title artist, artist title, full-width)",
                                              Queries = hits },
                                        new { Name = "near misses (closest title searched)", Queries = misses },
                                        new { Name = "near misses, a typo inside, with the artist", Queries = typos },
                                        new { Name = "words close to no song", Queries = unrelated } }) {
                int found = 0;
                int done = 0;
                var clock = Stopwatch.StartNew();
                while (clock.Elapsed.TotalSeconds < 2 || done < set.Queries.Count) {
                    SongMatch m = library.Match(set.Queries[done % set.Queries.Count]);
                    if (m.Song != null || m.Suggestion != null) {
                        ++found;
                    }
                    ++done;
                }
                double perSecond = done / clock.Elapsed.TotalSeconds;
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                                "matching, {0}: {1:0} matches/s, {2:0.0} us each, {3:0.0}% answered",
                                                set.Name, perSecond, 1e6 / perSecond, 100.0 * found / done));
            }
        }

        // Copies of one short tone, 100 to a folder, with titles made of
        // two words and a number (unique), and one of 50 artists.
        private static void Generate(string music, int count)
        {
            Directory.CreateDirectory(music);
            string template = Path.Combine(music, "template.tmp");
            AudioFixtures.Tone(template + ".flac", 0.2);
            File.Move(template + ".flac", template);
            var random = new Random(42);
            for (int i = 0; i < count; ++i) {
                string folder = Path.Combine(music, "album-" + (i / 100).ToString("000", CultureInfo.InvariantCulture));
                Directory.CreateDirectory(folder);
                string title = Words[random.Next(Words.Length)] + Words[random.Next(Words.Length)] + " " +
                               i.ToString(CultureInfo.InvariantCulture);
                string artist = "歌手" + (i % 50).ToString(CultureInfo.InvariantCulture);
                string path = Path.Combine(folder, i.ToString("00000", CultureInfo.InvariantCulture) + ".flac");
                File.Copy(template, path);
                Retag(path, title, artist);
            }
            File.Delete(template);
        }

        private static void Retag(string path, string title, string artist)
        {
            using (TagLib.File f = TagLib.File.Create(path)) {
                f.Tag.Title = title;
                f.Tag.Performers = new[] { artist };
                f.Save();
            }
        }

        private static string FullWidth(string s)
        {
            return new string(s.Select(c => c > ' ' && c < 0x7F ? (char)(c - 0x21 + 0xFF01) : c).ToArray());
        }

        private static TimeSpan Seconds(double s)
        {
            return TimeSpan.FromSeconds(s);
        }

        private static void Report(string what, TimeSpan took, params object[] args)
        {
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture, what, args) +
                              string.Format(CultureInfo.InvariantCulture, ": {0:0.000} s", took.TotalSeconds));
        }
    }
}
