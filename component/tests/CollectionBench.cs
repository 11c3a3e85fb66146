// A collection as streamers have them, and requests as viewers type them:
// files of every format copied from one short tone each and tagged on the
// spot — UTF-8 tags, GBK and Big5 bytes in Latin-1 ID3 frames and ID3v1,
// WAV INFO, untagged files named "artist - title" or "NN. title", decorated
// titles (versions, live, films, featured artists, years), traditional
// characters, one title by several artists — among thousands of generated
// songs. Each request says what a right answer is; the run counts picks,
// suggestions, artist lists, wrong picks and misses, and times each kind of
// request. Run by scripts/bench-requests.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class CollectionBench
    {
        // How a song's file is made.
        private enum Shape { Tagged, Gbk, GbkV1, Big5, Wav, Untagged, Numbered }

        private sealed class Piece
        {
            public string Title, Artist;
            public Shape Shape;
            public string Format;
        }

        // The songs that requests ask for, in the shapes real files have.
        private static readonly Piece[] Known = {
            P("晴天", "周杰伦", Shape.Gbk), P("七里香", "周杰伦", Shape.Tagged), P("稻香", "周杰伦", Shape.GbkV1),
            P("告白气球", "周杰伦", Shape.Tagged), P("夜曲", "周杰伦", Shape.Untagged), P("青花瓷", "周杰伦", Shape.Wav),
            P("晴天", "孙燕姿", Shape.Tagged), P("遇见", "孙燕姿", Shape.Gbk), P("绿光", "孙燕姿", Shape.Tagged),
            P("天黑黑", "孙燕姿", Shape.Numbered), P("聽海", "張惠妹", Shape.Big5), P("後來", "劉若英", Shape.Big5),
            P("月亮代表我的心", "邓丽君", Shape.GbkV1), P("甜蜜蜜", "邓丽君", Shape.Wav),
            P("遥远的她", "张学友", Shape.Gbk), P("吻别", "张学友", Shape.GbkV1), P("一千年以后", "林俊杰", Shape.Tagged),
            P("江南", "林俊杰", Shape.Untagged), P("修炼爱情", "林俊杰", Shape.Tagged),
            P("后会无期 (Live)", "邓紫棋", Shape.Tagged), P("光年之外 (电影《太空旅客》中国区主题曲)", "邓紫棋", Shape.Tagged),
            P("泡沫", "邓紫棋", Shape.Wav), P("大鱼 (电影《大鱼海棠》印象曲)", "周深", Shape.Tagged),
            P("孤勇者 (《英雄联盟：双城之战》动画剧集中文主题曲)", "陈奕迅", Shape.Tagged), P("十年", "陈奕迅", Shape.Gbk),
            P("K歌之王", "陈奕迅", Shape.GbkV1), P("浮夸", "陈奕迅", Shape.Untagged), P("漠河舞厅·2022", "柳爽", Shape.Tagged),
            P("夜空中最亮的星", "逃跑计划", Shape.Tagged), P("平凡之路", "朴树", Shape.Tagged), P("那些花儿", "朴树", Shape.Wav),
            P("成都", "赵雷", Shape.Numbered), P("南山南", "马頔", Shape.Tagged), P("演员", "薛之谦", Shape.Tagged),
            P("丑八怪", "薛之谦", Shape.Gbk), P("小幸运", "田馥甄", Shape.Tagged), P("倔强", "五月天", Shape.Untagged),
            P("突然好想你", "五月天", Shape.Tagged), P("童话", "光良", Shape.GbkV1), P("老男孩", "筷子兄弟", Shape.Tagged),
            P("海阔天空", "Beyond", Shape.Gbk), P("光辉岁月", "Beyond", Shape.Wav), P("红豆", "王菲", Shape.Tagged),
            P("传奇 (Live)", "王菲", Shape.Tagged), P("因为爱情", "陈奕迅/王菲", Shape.Tagged),
            P("说散就散", "袁娅维", Shape.Tagged), P("起风了", "买辣椒也用券", Shape.Tagged), P("告白", "花粥", Shape.Tagged),
            P("夜空", "王菲", Shape.Tagged), P("Yesterday - Remastered 2009", "The Beatles", Shape.Tagged),
            P("Hey Jude - Remastered 2015", "The Beatles", Shape.Tagged),
            P("Hotel California - 2013 Remaster", "Eagles", Shape.Tagged),
            P("Despacito (feat. Daddy Yankee)", "Luis Fonsi", Shape.Tagged), P("Shape of You", "Ed Sheeran", Shape.Wav),
            P("Perfect", "Ed Sheeran", Shape.Untagged), P("Halo", "Beyoncé", Shape.Tagged),
            P("Ace of Spades", "Motörhead", Shape.GbkV1), P("Bohemian Rhapsody - Remastered 2011", "Queen", Shape.Tagged),
            P("Someone Like You", "Adele", Shape.Numbered), P("Rolling in the Deep", "Adele", Shape.Tagged),
            P("Señorita", "Shawn Mendes & Camila Cabello", Shape.Tagged), P("Let It Go", "Idina Menzel", Shape.Tagged),
            P("Viva La Vida", "Coldplay", Shape.Untagged), P("Yellow", "Coldplay", Shape.Tagged),
            P("See You Again (feat. Charlie Puth)", "Wiz Khalifa", Shape.Tagged), P("Stay", "The Kid LAROI", Shape.Tagged),
            P("Stay", "Rihanna", Shape.Tagged),
        };

        // A request, what a right answer is: the song (title as in the
        // library, artist), an artist whose songs are listed, or nothing the
        // library has (an answer that helps, no pick).
        private sealed class Ask
        {
            public string Words, Title, Artist, ArtistOnly;
            public bool Absent;
        }

        private static readonly Ask[] Requests = {
            A("晴天 周杰伦", "晴天", "周杰伦"), A("周杰伦 晴天", "晴天", "周杰伦"), A("晴天-孙燕姿", "晴天", "孙燕姿"),
            A("七里香", "七里香", "周杰伦"), A("稻香", "稻香", "周杰伦"), A("告白汽球", "告白气球", "周杰伦"),
            A("告白气球", "告白气球", "周杰伦"), A("夜曲", "夜曲", "周杰伦"), A("青花瓷", "青花瓷", "周杰伦"),
            A("qinghuaci", "青花瓷", "周杰伦"), A("遇见", "遇见", "孙燕姿"), A("yujian", "遇见", "孙燕姿"),
            A("绿光", "绿光", "孙燕姿"), A("天黑黑", "天黑黑", "孙燕姿"), A("听海", "聽海", "張惠妹"),
            A("听海 张惠妹", "聽海", "張惠妹"), A("後來", "後來", "劉若英"), A("后来", "後來", "劉若英"),
            A("月亮代表我的心", "月亮代表我的心", "邓丽君"), A("月亮代表我得心", "月亮代表我的心", "邓丽君"),
            A("甜蜜蜜 邓丽君", "甜蜜蜜", "邓丽君"), A("遥远的她", "遥远的她", "张学友"), A("吻别", "吻别", "张学友"),
            A("一千年以后", "一千年以后", "林俊杰"), A("一千年以後", "一千年以后", "林俊杰"), A("江南 林俊杰", "江南", "林俊杰"),
            A("修炼爱情", "修炼爱情", "林俊杰"), A("修练爱情", "修炼爱情", "林俊杰"), A("后会无期", "后会无期 (Live)", "邓紫棋"),
            A("光年之外", "光年之外 (电影《太空旅客》中国区主题曲)", "邓紫棋"), A("泡沫 邓紫棋", "泡沫", "邓紫棋"),
            A("大鱼", "大鱼 (电影《大鱼海棠》印象曲)", "周深"), A("大鱼 周深", "大鱼 (电影《大鱼海棠》印象曲)", "周深"),
            A("孤勇者", "孤勇者 (《英雄联盟：双城之战》动画剧集中文主题曲)", "陈奕迅"), A("十年", "十年", "陈奕迅"),
            A("k歌之王", "K歌之王", "陈奕迅"), A("Ｋ歌之王", "K歌之王", "陈奕迅"), A("浮夸", "浮夸", "陈奕迅"),
            A("漠河舞厅", "漠河舞厅·2022", "柳爽"), A("夜空中最亮的", "夜空中最亮的星", "逃跑计划"),
            A("夜空中最亮的星", "夜空中最亮的星", "逃跑计划"), A("平凡之路", "平凡之路", "朴树"),
            A("pingfanzhilu", "平凡之路", "朴树"), A("那些花儿 朴树", "那些花儿", "朴树"), A("成都", "成都", "赵雷"),
            A("chengdu", "成都", "赵雷"), A("南山南", "南山南", "马頔"), A("演员", "演员", "薛之谦"),
            A("丑八怪", "丑八怪", "薛之谦"), A("小幸运", "小幸运", "田馥甄"), A("小幸運", "小幸运", "田馥甄"),
            A("倔强", "倔强", "五月天"), A("突然好想你", "突然好想你", "五月天"), A("突然好像你", "突然好想你", "五月天"),
            A("童话 光良", "童话", "光良"), A("老男孩", "老男孩", "筷子兄弟"), A("海阔天空", "海阔天空", "Beyond"),
            A("海闊天空", "海阔天空", "Beyond"), A("光辉岁月 beyond", "光辉岁月", "Beyond"), A("红豆", "红豆", "王菲"),
            A("传奇", "传奇 (Live)", "王菲"), A("因为爱情", "因为爱情", "陈奕迅/王菲"), A("说散就散", "说散就散", "袁娅维"),
            A("起风了", "起风了", "买辣椒也用券"), A("qifengle", "起风了", "买辣椒也用券"), A("告白 花粥", "告白", "花粥"),
            A("Yesterday", "Yesterday - Remastered 2009", "The Beatles"),
            A("yesterday the beatles", "Yesterday - Remastered 2009", "The Beatles"),
            A("hey jude", "Hey Jude - Remastered 2015", "The Beatles"),
            A("Hotel California", "Hotel California - 2013 Remaster", "Eagles"),
            A("hotel california eagles", "Hotel California - 2013 Remaster", "Eagles"),
            A("despacito", "Despacito (feat. Daddy Yankee)", "Luis Fonsi"),
            A("Despacito Daddy Yankee", "Despacito (feat. Daddy Yankee)", "Luis Fonsi"),
            A("shape of you", "Shape of You", "Ed Sheeran"), A("Shape of Yuo", "Shape of You", "Ed Sheeran"),
            A("perfect ed sheeran", "Perfect", "Ed Sheeran"), A("halo beyonce", "Halo", "Beyoncé"), A("Halo", "Halo", "Beyoncé"),
            A("ace of spades", "Ace of Spades", "Motörhead"), A("Bohemian Rhapsody", "Bohemian Rhapsody - Remastered 2011", "Queen"),
            A("bohemian rapsody", "Bohemian Rhapsody - Remastered 2011", "Queen"), A("someone like you", "Someone Like You", "Adele"),
            A("rolling in the deep", "Rolling in the Deep", "Adele"), A("senorita", "Señorita", "Shawn Mendes & Camila Cabello"), A("motorhead ace of spades", "Ace of Spades", "Motörhead"),
            A("Señorita Camila Cabello", "Señorita", "Shawn Mendes & Camila Cabello"), A("let it go", "Let It Go", "Idina Menzel"),
            A("viva la vida", "Viva La Vida", "Coldplay"), A("yellow coldplay", "Yellow", "Coldplay"),
            A("see you again", "See You Again (feat. Charlie Puth)", "Wiz Khalifa"), A("stay rihanna", "Stay", "Rihanna"),
            A("qingtian 周杰伦", "晴天", "周杰伦"), A("beatles hey jude", "Hey Jude - Remastered 2015", "The Beatles"),
            A("晴天（周杰伦版）", "晴天", "周杰伦"), A("《晴天》", "晴天", "周杰伦"), A("晴天（周杰伦）", "晴天", "周杰伦"), A("七里香 谢谢主播", "七里香", "周杰伦"),
            Artist("周杰伦", "周杰伦"), Artist("孙燕姿", "孙燕姿"), Artist("张惠妹", "張惠妹"), Artist("Coldplay", "Coldplay"),
            Artist("adele", "Adele"), Artist("the beatles", "The Beatles"),
            None("晴天 林俊杰"), None("稻香 (DJ版)"), None("小苹果"), None("Never Gonna Give You Up"), None("qt2"),
            None("夜空中最亮的星星星星"), None("Hello Adele"), None("后会无期 周杰伦"), None("泡沫 (Live)"),
            None("Yesterday Once More"), A("后会无期 live", "后会无期 (Live)", "邓紫棋"),
            A("Yesterday - Remastered", "Yesterday - Remastered 2009", "The Beatles"),
        };

        private static Piece P(string title, string artist, Shape shape)
        {
            return new Piece { Title = title, Artist = artist, Shape = shape };
        }

        private static Ask A(string words, string title, string artist)
        {
            return new Ask { Words = words, Title = title, Artist = artist };
        }

        private static Ask Artist(string words, string artist)
        {
            return new Ask { Words = words, ArtistOnly = artist };
        }

        private static Ask None(string words)
        {
            return new Ask { Words = words, Absent = true };
        }

        private static readonly string[] Syllables = { "风", "雨", "夜", "光", "梦", "海", "心", "爱", "城", "远", "星",
                                                       "河", "歌", "花", "云", "月", "路", "春", "秋", "雪", "灯", "山" };
        private static readonly string[] Latin = { "Blue", "Night", "River", "Light", "Road", "Heart", "Fire", "Rain",
                                                   "Summer", "Dream", "Ocean", "Golden", "Wild", "Silent", "Home" };
        private static readonly string[] Decorations = { "", "", "", "", " (Live)", " - Remastered 2011", " (伴奏)",
                                                         " (电视剧《山河》插曲)", "·2020", " (feat. Nova)", " [Demo]" };

        public static int Run(int count)
        {
            Console.OutputEncoding = new UTF8Encoding(false);
            using (var root = new MusicFolder("bench-requests")) {
                string music = Path.Combine(root.Path, "music");
                var clock = Stopwatch.StartNew();
                var templates = Templates(root.Path);
                List<Piece> pieces = Pieces(count);
                Write(music, pieces, templates);
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                                "collection: {0} files ({1}), made in {2:0.0} s (not a figure)",
                                                pieces.Count, string.Join(", ", pieces.GroupBy(p => p.Shape)
                                                                                     .Select(g => g.Count() + " " + g.Key)),
                                                clock.Elapsed.TotalSeconds));
                var log = new List<string>();
                var library = new MusicLibrary(new[] { music }, Path.Combine(root.Path, "index.json"), log.Add);
                clock.Restart();
                ScanReport report = library.Open();
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                                "cold scan: {0} files in {1:0.00} s ({2:0} files/s), {3} unreadable",
                                                report.Files, clock.Elapsed.TotalSeconds,
                                                report.Files / clock.Elapsed.TotalSeconds, report.Unreadable));
                var warm = new MusicLibrary(new[] { music }, Path.Combine(root.Path, "index.json"), null);
                clock.Restart();
                warm.Open();
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "warm start: {0} songs in {1:0.000} s",
                                                warm.Count, clock.Elapsed.TotalSeconds));
                return Judge(library);
            }
        }

        private static int Judge(MusicLibrary library)
        {
            var tally = new Dictionary<string, int>();
            int wrongPicks = 0;
            foreach (Ask ask in Requests) {
                SongMatch m = library.Match(ask.Words);
                string verdict;
                if (ask.Absent) {
                    verdict = m.Song != null ? "WRONG PICK" : m.Suggestion != null || m.ArtistSongs.Count > 0
                                                                   ? "absent: a suggestion"
                                                                   : "absent: told so";
                } else if (ask.ArtistOnly != null) {
                    verdict = m.Song != null                ? "WRONG PICK"
                              : m.Artist == ask.ArtistOnly ? "right artist list"
                                                           : "no help";
                } else if (m.Song != null) {
                    verdict = Is(m.Song, ask) ? "right pick" : "WRONG PICK";
                } else if (m.Suggestion != null) {
                    verdict = Is(m.Suggestion, ask) ? "right suggestion" : "wrong suggestion";
                } else {
                    verdict = "no help";
                }
                int n;
                tally.TryGetValue(verdict, out n);
                tally[verdict] = n + 1;
                if (verdict == "WRONG PICK") {
                    ++wrongPicks;
                }
                if (verdict != "right pick" && verdict != "right artist list" && !verdict.StartsWith("absent")) {
                    Console.WriteLine("  " + verdict + ": \"" + ask.Words + "\" -> " +
                                      (m.Song ?? m.Suggestion) + (m.Artist != null ? " (artist " + m.Artist + ")" : ""));
                }
            }
            int asked = Requests.Count(r => !r.Absent);
            int right = Count(tally, "right pick") + Count(tally, "right suggestion") + Count(tally, "right artist list");
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                            "requests: {0} ({1} for songs or artists it has, {2} for songs it has not)",
                                            Requests.Length, asked, Requests.Length - asked));
            foreach (var t in tally.OrderBy(t => t.Key)) {
                Console.WriteLine("  " + t.Key + ": " + t.Value);
            }
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                            "right pick or right suggestion: {0:0.0} % ({1} of {2}); wrong picks: {3}",
                                            100.0 * right / asked, right, asked, wrongPicks));
            Speed(library);
            return wrongPicks == 0 ? 0 : 1;
        }

        // Matches a second per kind of request.
        private static void Speed(MusicLibrary library)
        {
            library.Match("预热 warm");
            var kinds = new[] {
                new { Name = "title", Words = new[] { "晴天", "Yesterday", "告白气球", "Shape of You" } },
                new { Name = "title and artist", Words = new[] { "晴天 周杰伦", "hotel california eagles", "大鱼 周深" } },
                new { Name = "decorated title's plain name", Words = new[] { "后会无期", "光年之外", "漠河舞厅" } },
                new { Name = "traditional for simplified", Words = new[] { "听海", "后来", "小幸運" } },
                new { Name = "pinyin", Words = new[] { "qingtian", "pingfanzhilu", "qifengle" } },
                new { Name = "artist only", Words = new[] { "周杰伦", "adele", "孙燕姿" } },
                new { Name = "near miss", Words = new[] { "告白汽球", "突然好像你", "bohemian rapsody" } },
                new { Name = "unmatched long query", Words = new[] {
                    "这是一首曲库里完全没有的歌而且名字还特别特别长谢谢主播", "please play something that is not in this library at all thanks" } },
            };
            foreach (var kind in kinds) {
                int done = 0;
                var clock = Stopwatch.StartNew();
                while (clock.Elapsed.TotalSeconds < 1) {
                    library.Match(kind.Words[done % kind.Words.Length]);
                    ++done;
                }
                double each = clock.Elapsed.TotalSeconds / done;
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                                "matching, {0}: {1:0} matches/s, {2:0.0} us each", kind.Name, 1 / each,
                                                each * 1e6));
            }
        }

        private static int Count(Dictionary<string, int> tally, string key)
        {
            int n;
            return tally.TryGetValue(key, out n) ? n : 0;
        }

        private static bool Is(Song s, Ask ask)
        {
            return s.Title == ask.Title && (s.Artist == ask.Artist || s.NamedByFile);
        }

        // The known songs, then generated ones to `count`: two to four
        // syllables or Latin words, decorated now and then, a title shared by
        // several artists, shapes in turn.
        private static List<Piece> Pieces(int count)
        {
            var random = new Random(22);
            var pieces = new List<Piece>(Known.Select(k => new Piece { Title = k.Title, Artist = k.Artist, Shape = k.Shape }));
            var shapes = (Shape[])Enum.GetValues(typeof(Shape));
            string[] formats = { ".mp3", ".flac", ".ogg", ".m4a", ".mp3", ".mp3" };
            while (pieces.Count < count) {
                int i = pieces.Count;
                string title;
                if (random.Next(3) == 0) {
                    title = Latin[random.Next(Latin.Length)] + " " + Latin[random.Next(Latin.Length)];
                } else {
                    var sb = new StringBuilder();
                    for (int n = 2 + random.Next(3); n > 0; --n) {
                        sb.Append(Syllables[random.Next(Syllables.Length)]);
                    }
                    title = sb.ToString();
                }
                title += " " + (i % 997).ToString(CultureInfo.InvariantCulture) + Decorations[random.Next(Decorations.Length)];
                string artist = (random.Next(2) == 0 ? "歌手" : "Band ") + (i % 150).ToString(CultureInfo.InvariantCulture);
                pieces.Add(new Piece { Title = title, Artist = artist, Shape = shapes[i % shapes.Length] });
            }
            for (int i = 0; i < pieces.Count; ++i) {
                Piece p = pieces[i];
                p.Format = p.Shape == Shape.Wav ? ".wav"
                           : p.Shape == Shape.Gbk || p.Shape == Shape.GbkV1 || p.Shape == Shape.Big5 ? ".mp3"
                                                                                                       : formats[i % formats.Length];
            }
            return pieces;
        }

        // One short tone per format, without tags.
        private static Dictionary<string, string> Templates(string folder)
        {
            var t = new Dictionary<string, string>();
            foreach (string ext in new[] { ".mp3", ".flac", ".ogg", ".m4a", ".wav" }) {
                string path = Path.Combine(folder, "template" + ext);
                var args = new List<string> { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                              "sine=duration=0.3" };
                if (ext == ".mp3") {
                    args.AddRange(new[] { "-id3v2_version", "0", "-write_id3v1", "0" });
                }
                args.Add(path);
                AudioFixtures.Run("ffmpeg", args);
                t[ext] = path;
            }
            return t;
        }

        private static void Write(string music, List<Piece> pieces, Dictionary<string, string> templates)
        {
            Encoding gbk = Encoding.GetEncoding(936), big5 = Encoding.GetEncoding(950);
            Encoding latin1 = Encoding.GetEncoding(28591);
            for (int i = 0; i < pieces.Count; ++i) {
                Piece p = pieces[i];
                string folder = Path.Combine(music, Safe(p.Artist));
                Directory.CreateDirectory(folder);
                string name;
                switch (p.Shape) {
                    case Shape.Untagged: name = p.Artist.Replace('/', '&') + " - " + Safe(p.Title); break;
                    case Shape.Numbered:
                        name = ((i % 20) + 1).ToString("00", CultureInfo.InvariantCulture) + ". " + Safe(p.Title);
                        break;
                    default: name = i.ToString("00000", CultureInfo.InvariantCulture) + " " + Safe(p.Title); break;
                }
                string path = Path.Combine(folder, name + p.Format);
                File.Copy(templates[p.Format], path, true);
                switch (p.Shape) {
                    case Shape.Untagged:
                    case Shape.Numbered:
                        break;
                    case Shape.Gbk:
                    case Shape.GbkV1:
                    case Shape.Big5:
                        // Western names in such files are Latin-1, as their taggers wrote them.
                        Encoding e = (p.Title + p.Artist).All(c => c < 0x100) ? latin1 : p.Shape == Shape.Big5 ? big5 : gbk;
                        WithLatin1Tags(path, e.GetBytes(p.Title), e.GetBytes(p.Artist), p.Shape == Shape.GbkV1);
                        break;
                    case Shape.Wav:
                        // RIFF INFO, as ffmpeg and most rippers write it.
                        AudioFixtures.Run("ffmpeg", new[] { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                                            templates[p.Format], "-metadata", "title=" + p.Title,
                                                            "-metadata", "artist=" + p.Artist, "-c", "copy", path });
                        break;
                    default:
                        using (TagLib.File f = TagLib.File.Create(path)) {
                            f.Tag.Title = p.Title;
                            f.Tag.Performers = new[] { p.Artist };
                            f.Save();
                        }
                        break;
                }
            }
        }

        private static string Safe(string name)
        {
            return name.Replace('/', '&');
        }

        // Latin-1 frames of an ID3v2.3 tag in front, or an ID3v1 tag behind,
        // holding the bytes given.
        private static void WithLatin1Tags(string path, byte[] title, byte[] artist, bool v1)
        {
            var bytes = new List<byte>();
            if (!v1) {
                var frames = new List<byte>();
                foreach (var f in new[] { new { Id = "TIT2", Text = title }, new { Id = "TPE1", Text = artist } }) {
                    frames.AddRange(Encoding.ASCII.GetBytes(f.Id));
                    int size = f.Text.Length + 1;
                    frames.AddRange(new[] { (byte)(size >> 24), (byte)(size >> 16), (byte)(size >> 8), (byte)size });
                    frames.AddRange(new byte[] { 0, 0, 0 });
                    frames.AddRange(f.Text);
                }
                int n = frames.Count;
                bytes.AddRange(Encoding.ASCII.GetBytes("ID3"));
                bytes.AddRange(new byte[] { 3, 0, 0, (byte)((n >> 21) & 0x7F), (byte)((n >> 14) & 0x7F),
                                            (byte)((n >> 7) & 0x7F), (byte)(n & 0x7F) });
                bytes.AddRange(frames);
            }
            bytes.AddRange(File.ReadAllBytes(path));
            if (v1) {
                var tag = new byte[128];
                Encoding.ASCII.GetBytes("TAG").CopyTo(tag, 0);
                Array.Copy(title, 0, tag, 3, Math.Min(30, title.Length));
                Array.Copy(artist, 0, tag, 33, Math.Min(30, artist.Length));
                tag[127] = 255;
                bytes.AddRange(tag);
            }
            File.WriteAllBytes(path, bytes.ToArray());
        }
    }
}
