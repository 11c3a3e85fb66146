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
            cases.Add(Case("old Chinese tags, WAV artists, untagged names", OldTags));
            cases.Add(Case("linked folders followed, loops and unreadable names logged", Links));
            cases.Add(Case("a first read: loading until the folders are read", FirstRead));
            cases.Add(Case("MP3, FLAC, M4A and WAV read the short way: tags as the tag library reads them, true lengths",
                           QuickReader));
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

        // An MP3 without tags (ffmpeg's), then the tags given as raw bytes: an
        // ID3v2.3 tag of Latin-1 frames in front, or an ID3v1 tag behind.
        private static void Mp3WithBytes(string path, byte[] title, byte[] artist, bool v1)
        {
            string bare = path + ".bare.mp3";
            AudioFixtures.Run("ffmpeg", new[] { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                "-i", "sine=duration=2", "-id3v2_version", "0", "-write_id3v1", "0",
                                                bare });
            var bytes = new List<byte>();
            if (!v1) {
                var frames = new List<byte>();
                foreach (var f in new[] { new { Id = "TIT2", Text = title }, new { Id = "TPE1", Text = artist } }) {
                    frames.AddRange(System.Text.Encoding.ASCII.GetBytes(f.Id));
                    int size = f.Text.Length + 1;
                    frames.AddRange(new[] { (byte)(size >> 24), (byte)(size >> 16), (byte)(size >> 8), (byte)size });
                    frames.AddRange(new byte[] { 0, 0, 0 });  // flags, then encoding 0: Latin-1
                    frames.AddRange(f.Text);
                }
                int n = frames.Count;
                bytes.AddRange(System.Text.Encoding.ASCII.GetBytes("ID3"));
                bytes.AddRange(new byte[] { 3, 0, 0, (byte)((n >> 21) & 0x7F), (byte)((n >> 14) & 0x7F),
                                            (byte)((n >> 7) & 0x7F), (byte)(n & 0x7F) });
                bytes.AddRange(frames);
            }
            bytes.AddRange(File.ReadAllBytes(bare));
            if (v1) {
                var tag = new byte[128];
                System.Text.Encoding.ASCII.GetBytes("TAG").CopyTo(tag, 0);
                Array.Copy(title, 0, tag, 3, Math.Min(30, title.Length));
                Array.Copy(artist, 0, tag, 33, Math.Min(30, artist.Length));
                tag[127] = 255;
                bytes.AddRange(tag);
            }
            File.WriteAllBytes(path, bytes.ToArray());
            File.Delete(bare);
        }

        // A WAV file (ffmpeg's tone) with a RIFF INFO list of the bytes given,
        // as Chinese Windows tools write it.
        private static void WavWithInfo(string path, byte[] title, byte[] artist)
        {
            string bare = path + ".bare.wav";
            AudioFixtures.Run("ffmpeg", new[] { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                "-i", "sine=duration=1", "-map_metadata", "-1", "-fflags", "+bitexact",
                                                bare });
            byte[] wav = File.ReadAllBytes(bare);
            File.Delete(bare);
            var info = new List<byte>(System.Text.Encoding.ASCII.GetBytes("INFO"));
            foreach (var item in new[] { new { Id = "INAM", Text = title }, new { Id = "IART", Text = artist } }) {
                int size = item.Text.Length + 1;
                info.AddRange(System.Text.Encoding.ASCII.GetBytes(item.Id));
                info.AddRange(BitConverter.GetBytes(size));
                info.AddRange(item.Text);
                info.Add(0);
                if (size % 2 == 1) {
                    info.Add(0);
                }
            }
            var bytes = new List<byte>();
            bytes.AddRange(wav.Take(12));  // RIFF, size, WAVE
            bytes.AddRange(System.Text.Encoding.ASCII.GetBytes("LIST"));
            bytes.AddRange(BitConverter.GetBytes(info.Count));
            bytes.AddRange(info);
            bytes.AddRange(wav.Skip(12));
            byte[] all = bytes.ToArray();
            BitConverter.GetBytes(all.Length - 8).CopyTo(all, 4);
            File.WriteAllBytes(path, all);
        }

        private static void OldTags()
        {
            System.Text.Encoding gbk = System.Text.Encoding.GetEncoding(936);
            System.Text.Encoding big5 = System.Text.Encoding.GetEncoding(950);
            System.Text.Encoding latin1 = System.Text.Encoding.GetEncoding(28591);
            using (var music = new MusicFolder("music")) {
                Mp3WithBytes(music.File("a.mp3"), gbk.GetBytes("遥远的她"), gbk.GetBytes("张学友"), false);
                Mp3WithBytes(music.File("b.mp3"), gbk.GetBytes("一千年以后"), gbk.GetBytes("林俊杰"), true);
                Mp3WithBytes(music.File("c.mp3"), big5.GetBytes("聽海"), big5.GetBytes("張惠妹"), false);
                Mp3WithBytes(music.File("d.mp3"), latin1.GetBytes("Déjà Vu"), latin1.GetBytes("Beyoncé"), false);
                Mp3WithBytes(music.File("e.mp3"), latin1.GetBytes("Ace of Spades"), latin1.GetBytes("Motörhead"), true);
                AudioFixtures.Tone(music.File("f.wav"), 1, "听海", "张惠妹");
                WavWithInfo(music.File("g.wav"), gbk.GetBytes("后来"), gbk.GetBytes("刘若英"));
                AudioFixtures.Tone(music.File("周杰伦 - 晴天.flac"), 1);
                AudioFixtures.Tone(music.File("03. 稻香.ogg"), 1);
                AudioFixtures.Tone(music.File("林俊杰 - 江南.flac"), 1, "江南");  // a title tag, no artist tag
                var library = new MusicLibrary(new[] { music.Path }, null, null);
                library.Open();
                string all = string.Join(" | ", library.Songs.Select(s => s.Title + "/" + s.Artist)
                                                              .OrderBy(t => t, StringComparer.Ordinal));
                Check.Equal("Ace of Spades/Motörhead | Déjà Vu/Beyoncé | 一千年以后/林俊杰 | 后来/刘若英 | 听海/张惠妹 | " +
                                "晴天/周杰伦 | 江南/林俊杰 | 稻香/ | 聽海/張惠妹 | 遥远的她/张学友",
                            all, "titles and artists as meant");
                Check.Equal("遥远的她", library.Match("遥远的她 张学友").Song.Title, "a GBK song can be requested");
                Check.True(library.Songs.Single(s => s.Title == "晴天").NamedByFile, "named by its file");
            }
        }

        private static void Links()
        {
            using (var music = new MusicFolder("music"))
            using (var outside = new MusicFolder("outside")) {
                Directory.CreateDirectory(music.File("a"));
                AudioFixtures.Tone(music.File("a/one.flac"), 1, "一", "A");
                AudioFixtures.Tone(outside.File("two.flac"), 1, "二", "B");
                AudioFixtures.Run("ln", new[] { "-s", outside.Path, music.File("linked") });
                AudioFixtures.Run("ln", new[] { "-s", music.Path, music.File("a/back") });  // a loop
                // 遥远的她 in GBK bytes: a name that is not UTF-8.
                AudioFixtures.Run("sh", new[] { "-c", "cp \"$1\" \"$2/$(printf '\\322\\243\\324\\266\\265\\304\\313\\375').flac\"", "sh",
                                                outside.File("two.flac"), music.Path });
                var log = new List<string>();
                var library = new MusicLibrary(new[] { music.Path }, null, log.Add);
                ScanReport report = library.Open();
                string logged = string.Join("\n", log);
                Check.Equal("一,二", string.Join(",", library.Songs.Select(s => s.Title).OrderBy(t => t)),
                            "the linked folder's song is in");
                Check.Contains("the linked folder " + music.File("a/back") + " leads to " + music.Path +
                                   ", which is already in the library (a loop); not followed", logged, "the loop logged");
                Check.Contains("its name is not UTF-8", logged, "a name in a code page logged");
                Check.Equal(1, report.Unreadable, "the name counted as unreadable");
            }
            // With a data folder, such a file is read through a link with its name in GBK read as meant.
            using (var music = new MusicFolder("music"))
            using (var data = new MusicFolder("data")) {
                AudioFixtures.Tone(music.File("untagged.flac"), 1);
                AudioFixtures.Run("sh", new[] { "-c", "mv \"$1\" \"$2/$(printf '\\322\\243\\324\\266\\265\\304\\313\\375').flac\"", "sh",
                                                music.File("untagged.flac"), music.Path });
                var log = new List<string>();
                var library = new MusicLibrary(new[] { music.Path }, data.File(LibraryCache.FileName), log.Add);
                ScanReport report = library.Open();
                Check.Equal(0, report.Unreadable, "nothing unreadable: " + string.Join("\n", log));
                Song song = library.Match("遥远的她").Song;
                Check.True(song != null, "the song of a GBK name can be requested");
                Check.True(File.Exists(song.Path) && song.Path.StartsWith(data.Path, StringComparison.Ordinal),
                           "through a link in the data folder: " + song.Path);
                Check.True(Math.Abs(song.LengthSeconds - 1) <= 0.5, "its file is read: " + song.LengthSeconds + " s");
                var again = new MusicLibrary(new[] { music.Path }, data.File(LibraryCache.FileName), null);
                Check.Equal(0, again.Open().Added, "a second start has it from the index");
            }
        }

        private static void FirstRead()
        {
            using (var music = new MusicFolder("music")) {
                AudioFixtures.Tone(music.File("one.flac"), 1, "一", "A");
                var library = new MusicLibrary(new[] { music.Path }, null, null);
                Check.Equal(0, library.Match("一").LoadingProgress, "before the first read: loading");
                library.Open();
                Check.Equal(-1, library.Match("二").LoadingProgress, "read: whole");
                Check.Equal("一", library.Match("一").Song.Title, "its song");
            }
            // The scan shows what it has while it goes on.
            using (var music = new MusicFolder("music")) {
                for (int i = 0; i < 12; ++i) {
                    Directory.CreateDirectory(music.File("d" + i));
                    File.WriteAllBytes(music.File("d" + i + "/x.mp3"), new byte[] { 1 });
                }
                var batches = new List<int>();
                ScanReport report;
                List<LibraryEntry> all = LibraryScanner.Scan(
                    new[] { music.Path }, new Dictionary<string, LibraryEntry>(), (p, size, m) => {
                        Thread.Sleep(200);
                        return new LibraryEntry { Path = p, Size = size, ModifiedTicks = m, Title = p, Artist = "",
                                                  Album = "" };
                    }, null, out report, found => batches.Add(found.Count));
                Check.Equal(12, all.Count, "every file");
                // 12 reads of 200 ms: a second passes well before the last one.
                Check.True(batches.Exists(b => b > 0 && b < 12),
                           "a batch while it reads: " + string.Join(",", batches));
            }
        }

        // The short reader against the tag library, file by file (MP3, FLAC,
        // M4A): the same
        // title, artist and album, and the true length (a VBR file's from
        // its frame count), covers passed over.
        private static void QuickReader()
        {
            using (var music = new MusicFolder("music")) {
                string cover = music.File("cover.jpg");
                AudioFixtures.Run("ffmpeg", new[] { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                    "-i", "nullsrc=s=900x900,geq=random(1)*255:random(1)*255:128",
                                                    "-frames:v", "1", "-q:v", "2", cover });
                // file, extra ffmpeg arguments, seconds
                var table = new[] {
                    new { File = "v24.mp3", Args = new string[0], Seconds = 3.0 },
                    new { File = "v23.mp3", Args = new[] { "-id3v2_version", "3" }, Seconds = 3.0 },
                    new { File = "vbr.mp3", Args = new[] { "-q:a", "5" }, Seconds = 3.0 },
                    new { File = "vbr-short.mp3", Args = new[] { "-q:a", "7" }, Seconds = 1.5 },
                    new { File = "mono22k.mp3", Args = new[] { "-ac", "1", "-ar", "22050", "-b:a", "32k" }, Seconds = 2.0 },
                    new { File = "cbr-noinfo.mp3", Args = new[] { "-write_xing", "0", "-b:a", "128k" }, Seconds = 4.0 },
                    new { File = "v1only.mp3", Args = new[] { "-id3v2_version", "0", "-write_id3v1", "1" }, Seconds = 2.0 },
                    new { File = "cover.mp3", Args = new[] { "-i", cover, "-map", "0:a", "-map", "1", "-c:v", "copy",
                                                             "-id3v2_version", "3", "-disposition:v", "attached_pic" },
                          Seconds = 3.0 },
                    new { File = "plain.flac", Args = new string[0], Seconds = 2.5 },
                    new { File = "plain.m4a", Args = new[] { "-c:a", "aac" }, Seconds = 2.5 },
                    new { File = "tagged.wav", Args = new string[0], Seconds = 1.5 },
                    new { File = "cover.m4a", Args = new[] { "-i", cover, "-map", "0:a", "-map", "1", "-c:a", "aac",
                                                             "-c:v", "copy", "-disposition:v", "attached_pic" },
                          Seconds = 2.0 },
                    new { File = "cover.flac", Args = new[] { "-i", cover, "-map", "0:a", "-map", "1", "-c:v", "copy",
                                                              "-disposition:v", "attached_pic" }, Seconds = 2.0 },
                };
                foreach (var row in table) {
                    string path = music.File(row.File);
                    var args = new List<string> { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                  "-i", "sine=duration=" + row.Seconds.ToString(System.Globalization.CultureInfo.InvariantCulture) };
                    args.AddRange(row.Args);
                    args.AddRange(new[] { "-metadata", "title=晴天 Sunny", "-metadata", "artist=周杰伦",
                                          "-metadata", "album=叶惠美", path });
                    AudioFixtures.Run("ffmpeg", args);
                    QuickTags q = QuickTags.Read(path);
                    Check.True(q != null, row.File + " is read the short way");
                    // ffmpeg leaves out of ID3v1 what Latin-1 can't hold.
                    string expectTitle = row.File == "v1only.mp3" ? "" : "晴天 Sunny";
                    using (TagLib.File f = TagLib.File.Create(path)) {
                        Check.Equal(f.Tag.Title ?? "", q.Title ?? "", row.File + ": the title the tag library reads");
                        // A WAV file's IART is the album artist to the tag library.
                        string artist = string.IsNullOrEmpty(f.Tag.JoinedPerformers) ? f.Tag.JoinedAlbumArtists
                                                                                      : f.Tag.JoinedPerformers;
                        Check.Equal(artist ?? "", q.Artist ?? "", row.File + ": the artist");
                        // The tag library reads no album (IPRD) from RIFF INFO.
                        Check.Equal(row.File.EndsWith(".wav") ? "叶惠美" : f.Tag.Album ?? "", q.Album ?? "",
                                    row.File + ": the album");
                    }
                    Check.Equal(expectTitle, q.Title ?? "", row.File + ": the title");
                    Check.True(Math.Abs(q.DurationSeconds - row.Seconds) < 0.08,
                               row.File + " lasts " + row.Seconds + " s, not " + q.DurationSeconds);
                }
                File.WriteAllBytes(music.File("noise.mp3"), new byte[5000]);
                Check.True(QuickTags.Read(music.File("noise.mp3")) == null, "no audio frame: left to the tag library");
                File.WriteAllText(music.File("text.flac"), "not flac");
                Check.True(QuickTags.Read(music.File("text.flac")) == null, "not FLAC: left to the tag library");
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
