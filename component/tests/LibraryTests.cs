// The music library against real files made by the test: tags and lengths
// of each format, files that can't be read, the index kept between starts
// and brought up to date, and a library that changes while it is used.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Threading;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class LibraryTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("tags and lengths of every format, bad files skipped", ReadsFormats));
            cases.Add(Case("the index is kept and brought up to date", IncrementalIndex));
            cases.Add(Case("a damaged index is read afresh", DamagedIndex));
            cases.Add(Case("the length limit uses the files' real lengths", LengthLimit));
            cases.Add(Case("a library changed while it runs", ChangesWhileRunning));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("library: " + name, a);
        }

        private static void ReadsFormats()
        {
            using (var music = new MusicFolder("music")) {
                Directory.CreateDirectory(music.File("专辑"));
                AudioFixtures.Tone(music.File("a.mp3"), 3, "晴天", "林远");
                AudioFixtures.Tone(music.File("b.flac"), 3, "Blue Hour", "Nova");
                AudioFixtures.Tone(music.File("专辑/c.opus"), 3, "夜航", "阿岚");
                AudioFixtures.Tone(music.File("d.ogg"), 3, "Ｆｕｌｌ Ｗｉｄｔｈ", "Ｎｏｖａ");
                AudioFixtures.Tone(music.File("e.m4a"), 3, "海边的风", "林远");
                AudioFixtures.Tone(music.File("没有标签.wav"), 3);
                File.WriteAllBytes(music.File("empty.mp3"), new byte[0]);
                var noise = new byte[4096];
                new Random(7).NextBytes(noise);
                File.WriteAllBytes(music.File("broken.flac"), noise);
                File.WriteAllText(music.File("notes.txt"), "not music");
                var log = new List<string>();
                var library = new MusicLibrary(new[] { music.Path }, null, log.Add);
                ScanReport report = library.Open();
                Check.Equal(8, report.Files, "audio files found");
                Check.Equal(2, report.Unreadable, "unreadable files");
                string all = string.Join(" | ", library.Songs.Select(s => s.Title + "/" + s.Artist).OrderBy(t => t));
                Check.Equal("Blue Hour/Nova | Ｆｕｌｌ Ｗｉｄｔｈ/Ｎｏｖａ | 夜航/阿岚 | 晴天/林远 | 没有标签/ | 海边的风/林远",
                            all, "titles and artists");
                foreach (Song s in library.Songs) {
                    // The tag library counts MP3 frames roughly; the others are exact.
                    double slack = s.Path.EndsWith(".mp3") ? 1 : 0.5;
                    Check.True(Math.Abs(s.LengthSeconds - 3) <= slack, s.Title + " lasts 3 s, not " + s.LengthSeconds);
                    Check.True(File.Exists(s.Path), s.Title + " has its file");
                }
                string logged = string.Join("\n", log);
                Check.Contains("skipped " + music.File("empty.mp3") + ": empty file", logged, "empty file logged");
                Check.Contains("skipped " + music.File("broken.flac"), logged, "corrupt file logged");
                Check.NotContains("notes.txt", logged, "other files are not looked at");
            }
        }

        private static void IncrementalIndex()
        {
            using (var music = new MusicFolder("music"))
            using (var data = new MusicFolder("data")) {
                string cache = data.File(LibraryCache.FileName);
                AudioFixtures.Tone(music.File("one.flac"), 1, "一", "A");
                AudioFixtures.Tone(music.File("two.flac"), 1, "二", "B");
                AudioFixtures.Tone(music.File("three.flac"), 1, "三", "C");
                var first = new MusicLibrary(new[] { music.Path }, cache, null);
                Check.Equal(3, first.Open().Added, "a cold start reads every file");
                Check.True(File.Exists(cache), "the index is saved");

                // A second start reads nothing: every file is as the index says.
                var reads = new List<string>();
                string problem;
                Dictionary<string, LibraryEntry> known =
                    LibraryCache.Load(cache, out problem).ToDictionary(e => e.Path);
                Check.Equal(null, problem, "the saved index loads");
                ScanReport warm;
                List<LibraryEntry> same = LibraryScanner.Scan(new[] { music.Path }, known, (p, s, m) => {
                    reads.Add(p);
                    return TagReader.Read(p, s, m);
                }, null, out warm);
                Check.Equal(0, reads.Count, "a warm start reads no file");
                Check.Equal(3, same.Count, "and has every song");

                // Added, changed (new tags, so new size and time), removed.
                AudioFixtures.Tone(music.File("four.flac"), 1, "四", "D");
                AudioFixtures.Tone(music.File("two.flac"), 2, "二改", "B");
                File.SetLastWriteTimeUtc(music.File("two.flac"), DateTime.UtcNow.AddMinutes(1));
                File.Delete(music.File("three.flac"));
                var second = new MusicLibrary(new[] { music.Path }, cache, null);
                ScanReport report = second.Open();
                Check.Equal(1, report.Added, "added");
                Check.Equal(1, report.Changed, "changed");
                Check.Equal(1, report.Removed, "removed");
                Check.Equal("一,二改,四", string.Join(",", second.Songs.Select(s => s.Title).OrderBy(t => t)), "songs");
                Check.True(second.Match("三").Song == null, "a removed song is gone");
                Check.Equal("二改", second.Match("二改 B").Song.Title, "a changed song has its new title");

                // Unchanged files keep their song: the queue and the cooldowns
                // still know it after a refresh.
                Song one = second.Match("一").Song;
                AudioFixtures.Tone(music.File("five.flac"), 1, "五", "E");
                Check.Equal(1, second.Refresh().Added, "refresh sees the new file");
                Check.True(ReferenceEquals(one, second.Match("一").Song), "an unchanged song stays the same object");
            }
        }

        private static void DamagedIndex()
        {
            using (var music = new MusicFolder("music"))
            using (var data = new MusicFolder("data")) {
                AudioFixtures.Tone(music.File("one.flac"), 1, "一", "A");
                string cache = data.File(LibraryCache.FileName);
                var damaged = new[] {
                    "{\"format\": 1, \"files\": [{\"path\": \"x\", \"size\": ",
                    "not json at all",
                    "{\"format\": 99, \"files\": []}",
                    "{\"files\": [{\"path\": \"x\"}]}",
                };
                foreach (string text in damaged) {
                    File.WriteAllText(cache, text);
                    var log = new List<string>();
                    var library = new MusicLibrary(new[] { music.Path }, cache, log.Add);
                    ScanReport report = library.Open();
                    Check.Equal(1, report.Added, "read afresh after <" + text + ">");
                    Check.Equal("一", library.Songs.Single().Title, "the song after <" + text + ">");
                    Check.True(log.Any(l => l.Contains("reading the folders")), "said why, after <" + text + ">");
                    string problem;
                    Check.Equal(1, LibraryCache.Load(cache, out problem).Count, "a sound index written back");
                }
            }
        }

        private static void LengthLimit()
        {
            using (var music = new MusicFolder("music")) {
                AudioFixtures.Tone(music.File("short.flac"), 50, "短歌", "A");
                AudioFixtures.Tone(music.File("long.flac"), 70, "长歌", "A");
                var library = new MusicLibrary(new[] { music.Path }, null, null);
                library.Open();
                RequestRules rules = Fixtures.Open();
                rules.MaxLengthSeconds = 60;
                var engine = new SongRequestEngine(rules, library, new TimerPlayback(), null);
                Check.Equal(RequestResult.Accepted,
                            engine.Handle(new ChatMessage(0, "a", "点歌 短歌", 0, false)).Result, "50 s under a minute");
                Check.Equal(RequestResult.TooLong, engine.Handle(new ChatMessage(1, "b", "点歌 长歌", 0, false)).Result,
                            "70 s over a minute");
                Check.Equal(RequestResult.Accepted,
                            engine.Handle(new ChatMessage(2, "主播", "点歌 长歌", 0, true)).Result,
                            "the streamer passes the limit");
            }
        }

        private static void ChangesWhileRunning()
        {
            using (var music = new MusicFolder("music"))
            using (var library = new MusicLibrary(new[] { music.Path }, null, null)) {
                AudioFixtures.Tone(music.File("one.flac"), 1, "一", "A");
                library.Open();
                library.Start(TimeSpan.FromMilliseconds(50));
                AudioFixtures.Tone(music.File("new.flac"), 1, "新歌", "B");
                Check.True(Wait.Until(() => library.Match("新歌").Song != null, TimeSpan.FromSeconds(20)),
                           "a file added while running can be requested");
                File.Delete(music.File("one.flac"));
                Check.True(Wait.Until(() => library.Match("一").Song == null, TimeSpan.FromSeconds(20)),
                           "a file removed while running is gone");
                Check.True(library.Stop(TimeSpan.FromSeconds(10)), "the refresh thread stops");
            }
        }
    }
}
