// The data files, the texts' code page and the worker's stop.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class DataTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("chat replay lines", ParsesReplay));
            cases.Add(Case("replay file of a room", ReplayPath));
            cases.Add(Case("replay lines the JSON library trips on", OddReplayLines));
            cases.Add(Case("catalogue errors", CatalogueErrors));
            cases.Add(Case("shipped catalogue and replays", ShippedData));
            cases.Add(Case("the demo room's chat tells its story", DemoStory));
            cases.Add(Case("on-air texts fit code page 936", CodePage));
            cases.Add(Case("send gate", Gate));
            cases.Add(Case("worker sends the line and stops", Worker));
            cases.Add(Case("worker stopped inside a send does not wait for it", WorkerStoppedInsideASend));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("data: " + name, a);
        }

        private static void ParsesReplay()
        {
            string text = "{\"t\": 5, \"user\": \"b\", \"message\": \"点歌 夜航\", \"gift\": 3}\n" +
                          "\n" +
                          "not json\n" +
                          "{\"t\": 1.5, \"user\": \"a\", \"message\": \"hi\"}\n" +
                          "{\"user\": \"c\", \"message\": \"no time\"}\n" +
                          "{\"t\": 2, \"user\": \"\", \"message\": \"no user\"}\n" +
                          "{\"t\": 3, \"user\": \"d\", \"gift\": -1}\n" +
                          "{\"t\": 5, \"user\": \"主播\", \"message\": \"切歌\", \"host\": true}\n";
            var warnings = new List<string>();
            List<ChatMessage> m = ChatReplay.Parse(new StringReader(text), warnings.Add);
            Check.Equal(3, m.Count, "three good lines");
            Check.Equal("a", m[0].User, "sorted by time");
            Check.Equal("b", m[1].User, "same time keeps file order (1)");
            Check.Equal("主播", m[2].User, "same time keeps file order (2)");
            Check.Equal(3, m[1].Gift, "gift value");
            Check.True(m[2].FromHost && !m[1].FromHost, "host flag");
            Check.Equal(4, warnings.Count, "one warning per bad line");
            Check.Contains("line 3", warnings[0], "warning names the line");
            Check.Contains("line 7", warnings[3], "warning names the line");
        }

        // Lines the fuzzer found: each is a bad line with its reason, never an
        // exception out of the parser.
        private static void OddReplayLines()
        {
            var table = new[] {
                new[] { "{\"t\": 1, \"user\": \"a\", \"gift\": 9223372036854775808}", "\"gift\" is not" },
                new[] { "{\"t\": 123456789012345678901234567890, \"user\": \"a\"}", "no time" },
                new[] { "{\"t\": 1e999, \"user\": \"a\"}", "" },
                new[] { "{\"t\": 1, \"\\user\": \"a\"}", "not JSON" },
                new[] { "{\"t\": 1, \"user\": \"a\", \"user\": \"b\"}", "" },
                new[] { "{\"t\": 1, \"user\": {\"name\": \"a\"}}", "no \"user\"" },
                new[] { "{\"t\": 1, \"user\": [\"a\"]}", "no \"user\"" },
                new[] { "{\"t\": 1, \"user\": \"a\", \"message\": {}}", "\"message\" is not a text" },
                new[] { "{\"t\": \"1\", \"user\": \"a\"}", "no time" },
                new[] { "{\"t\": -0.5, \"user\": \"a\"}", "no time" },
                // A name of control characters only is no name.
                new[] { "{\"t\": 3, \"user\": \"\\u0001\\n\"}", "no \"user\"" },
                // A name cut to its bound where a space stands: no space at its end.
                new[] { "{\"t\": 1, \"user\": \"" + new string('x', InputBounds.User - 1) + " y\"}", "" },
            };
            foreach (string[] row in table) {
                string error = null;
                ChatMessage m;
                try {
                    m = ChatReplay.ParseLine(row[0], out error);
                } catch (Exception e) {
                    throw new CheckFailed(row[0] + ": " + e.GetType().Name + ": " + e.Message);
                }
                if (m != null) {
                    // Some of these are good lines after all; then they are sound.
                    Check.True(m.User.Length > 0 && m.User == m.User.Trim() && m.At >= 0 && !double.IsInfinity(m.At),
                               row[0] + " is sound");
                    Check.Equal(null, error, row[0] + ": no reason for a message");
                } else {
                    Check.Contains(row[1], error, row[0]);
                }
            }
        }

        private static void ReplayPath()
        {
            string folder = Path.Combine("plugins", "MirovanMusic");
            Check.Equal(Path.Combine(folder, "replay", "1001.jsonl"), ChatReplay.PathFor(folder, " 1001 "), "a number");
            foreach (string bad in new[] { "", "  ", "../1001", "a/b", "10 01", "..", new string('1', 65) }) {
                Check.Equal(null, ChatReplay.PathFor(folder, bad), "room \"" + bad + "\"");
            }
        }

        private static void CatalogueErrors()
        {
            var table = new[] {
                new[] { "[]", "not JSON" },  // not an object
                new[] { "{", "not JSON" },
                new[] { "{}", "no \"songs\"" },
                new[] { "{\"songs\": [1]}", "not an object" },
                new[] { "{\"songs\": [{\"length\": 10}]}", "no title" },
                new[] { "{\"songs\": [{\"title\": \"x\"}]}", "positive length" },
                new[] { "{\"songs\": [{\"title\": \"x\", \"length\": 0}]}", "positive length" },
                new[] { "{\"songs\": [{\"title\": \"x\", \"length\": 9, \"lyrics\": [{\"t\": 1}]}]}", "lyric line" },
            };
            foreach (string[] row in table) {
                string message = null;
                try {
                    SongCatalogue.Parse(row[0]);
                } catch (FormatException e) {
                    message = e.Message;
                }
                Check.Contains(row[1], message, "catalogue " + row[0]);
            }
            SongCatalogue c = SongCatalogue.Parse(
                "{\"songs\": [{\"title\": \" x \", \"length\": 0.4, \"lyrics\": [{\"t\": 9, \"text\": \"b\"}, " +
                "{\"t\": 1, \"text\": \"a\"}]}]}");
            Check.Equal(1, c.Songs[0].LengthSeconds, "a length under a second is one second");
            Check.Equal("a", c.Songs[0].LyricAt(5), "lyrics sorted by time");
            Check.Equal(null, c.Songs[0].LyricAt(0.5), "no lyric before the first line");
        }

        // The shipped demo data: the folder is given by MIROVAN_COMPONENT_DATA.
        private static void ShippedData()
        {
            string folder = Environment.GetEnvironmentVariable("MIROVAN_COMPONENT_DATA");
            Check.True(!string.IsNullOrEmpty(folder), "MIROVAN_COMPONENT_DATA names the data folder");
            SongCatalogue c = SongCatalogue.Load(Path.Combine(folder, SongCatalogue.FileName));
            Check.True(c.Songs.Count >= 5, "a catalogue of several songs");
            string[] replays = Directory.GetFiles(Path.Combine(folder, "replay"), "*.jsonl");
            Check.True(replays.Length > 0, "at least one replay");
            foreach (string path in replays) {
                var warnings = new List<string>();
                using (var reader = new StreamReader(path)) {
                    Check.True(ChatReplay.Parse(reader, warnings.Add).Count > 0, path + " has messages");
                }
                Check.Equal("", string.Join("; ", warnings), path + " warnings");
            }
        }

        // The sample scene's settings (hostapp/sample) against the demo room's
        // chat: every kind of answer a streamer should see comes up once.
        private static void DemoStory()
        {
            string folder = Environment.GetEnvironmentVariable("MIROVAN_COMPONENT_DATA");
            Check.True(!string.IsNullOrEmpty(folder), "MIROVAN_COMPONENT_DATA names the data folder");
            var s = new ComponentSettings {
                RoomId = "1001", UseFreeList = 1, FreeList = "慢慢走|小城的灯|海边的风|晴天", FreeCut = 1,
                FreePlayMode = 1, LimitMode = 1, ColdMode = 1, ColdSecond = 60, OrderPrice = 5, IsMusicLength = 1,
                MusicLength = 6, HostMethod = "切歌", UserMethod = "跳过",
            };
            var log = new List<string>();
            var engine = new SongRequestEngine(RequestRules.FromSettings(s),
                                               SongCatalogue.Load(Path.Combine(folder, SongCatalogue.FileName)),
                                               log.Add);
            List<ChatMessage> chat;
            using (var reader = new StreamReader(ChatReplay.PathFor(folder, s.RoomId))) {
                chat = ChatReplay.Parse(reader, null);
            }
            engine.Advance(0);
            Check.Equal("慢慢走", engine.Playing.Entry.Song.Title, "the free list plays before any request");
            var results = new List<string>();
            var playing = new List<string>();
            foreach (ChatMessage m in chat) {
                RequestOutcome o = engine.Handle(m);
                if (o != null) {
                    results.Add(o.Result + (o.Paid ? "+paid" : ""));
                }
                playing.Add(m.At + ":" + (engine.Playing == null ? "-" : engine.Playing.Entry.Song.Title));
            }
            Check.Equal("Accepted,CoolingDown,NeedsGift,Accepted+paid,TooLong,Accepted+paid,UnknownSong,Accepted," +
                            "NeedsGift,Accepted+paid,WaitingLimit",
                        string.Join(",", results), "answers in order");
            Check.Contains("10:晴天", string.Join(" ", playing), "the first request cuts the free list");
            Check.Contains("200:夜航", string.Join(" ", playing), "the streamer's skip starts the paid request");
            Check.Contains("300:Blue Hour", string.Join(" ", playing), "the viewer skips their own song");
            Check.Equal("纸飞机,小城的灯", string.Join(",", engine.Queue.Entries.Select(e => e.Song.Title)),
                        "paid before free in the queue");
        }

        private static void CodePage()
        {
            Encoding gbk;
            try {
                gbk = Encoding.GetEncoding(936, EncoderFallback.ExceptionFallback, DecoderFallback.ExceptionFallback);
            } catch (Exception) {
                throw new CheckFailed("code page 936 unavailable (libmono-i18n-cjk4.0-cil)");
            }
            RequestRules r = Fixtures.Open();
            r.HostCommands = RequestRules.SplitCommands("切歌");
            r.MaxLengthSeconds = 360;
            r.Price = 2;
            r.WaitingPerViewer = 1;
            r.Cooldown = CooldownMode.PerViewer;
            r.CooldownSeconds = 30;
            var d = new Desk(r);
            var texts = new List<string> { d.Engine.Line() };
            Song song = Fixtures.Catalogue().Find("晴天");
            foreach (RequestResult result in Enum.GetValues(typeof(RequestResult))) {
                foreach (CooldownMode mode in Enum.GetValues(typeof(CooldownMode))) {
                    r.Cooldown = mode;
                    texts.Add(DisplayText.Outcome(new RequestOutcome { Result = result, User = "小鱼", Query = "歌",
                                                                       Song = song, Position = 2, Paid = true },
                                                  r));
                }
            }
            d.Say(0, "小鱼", "点歌 晴天", 5);
            d.Say(1, "阿杰", "点歌 夜航", 5);
            d.Engine.Advance(12);
            texts.Add(d.Engine.Line());
            d.Say(13, "主播", "切歌", 0, true);
            texts.Add(d.Engine.Line());
            foreach (string t in texts) {
                Check.True(t.Length > 0, "a text for every case");
                try {
                    gbk.GetBytes(t);
                } catch (EncoderFallbackException) {
                    throw new CheckFailed("not in code page 936: " + t);
                }
            }
        }

        private static void Gate()
        {
            var gate = new SendGate();
            int sent = 0;
            bool inside = false;
            Check.True(gate.TrySend(() => ++sent), "an open gate sends");
            Check.True(gate.TrySend(() => inside = gate.Close()), "the send that closes it runs");
            Check.True(inside, "Close during a send says so");
            Check.True(!gate.TrySend(() => ++sent), "a closed gate sends nothing");
            Check.Equal(1, sent, "sends run");
            Check.True(!gate.Close(), "Close outside a send");
        }

        // The send may be waiting for the very thread that stops (the window's
        // thread handles the notification only when it pumps): Stop must not
        // join a worker caught inside one. Were it to, this case would sit in
        // its first Stop until the runner's deadline.
        private static void WorkerStoppedInsideASend()
        {
            var inside = new ManualResetEvent(false);
            var mayReturn = new ManualResetEvent(false);
            int sends = 0;
            var chat = new List<ChatMessage> { new ChatMessage(0, "小鱼", "点歌 晴天", 0, false) };
            var w = new RequestWorker(Fixtures.Open(), Fixtures.Catalogue(), chat, 1, line => {
                Interlocked.Increment(ref sends);
                inside.Set();
                mayReturn.WaitOne();
            }, line => { });
            w.Start();
            Check.True(inside.WaitOne(TimeSpan.FromSeconds(30)), "a line is being sent");
            Check.True(!w.Stop(TimeSpan.FromMinutes(10)), "a stop inside a send reports the thread still running");
            mayReturn.Set();
            Check.True(Wait.Until(() => w.Stop(TimeSpan.FromSeconds(1)), TimeSpan.FromSeconds(30)),
                       "the thread ends once the send is over");
            Check.Equal(1, Volatile.Read(ref sends), "nothing sent after Stop");
        }

        private static void Worker()
        {
            var shown = new List<string>();
            var logged = new List<string>();
            var first = new ManualResetEvent(false);
            var chat = new List<ChatMessage> { new ChatMessage(0, "小鱼", "点歌 晴天", 0, false) };
            var w = new RequestWorker(Fixtures.Open(), Fixtures.Catalogue(), chat, 1, line => {
                lock (shown) {
                    shown.Add(line);
                }
                first.Set();
            }, line => {
                lock (logged) {
                    logged.Add(line);
                }
            });
            w.Start();
            Check.True(first.WaitOne(TimeSpan.FromSeconds(30)), "a line arrives");
            // The line goes out before the round's log lines.
            Check.True(Wait.Until(() => {
                lock (logged) {
                    return logged.Any(l => l.Contains("Request by 小鱼 for 晴天 - 林远 accepted"));
                }
            }, TimeSpan.FromSeconds(30)), "the log follows");
            // The round may still be inside its last send: Stop then says so
            // (it does not wait inside a send), and a later Stop finds the
            // thread ended.
            Check.True(Wait.Until(() => w.Stop(TimeSpan.FromSeconds(1)), TimeSpan.FromSeconds(30)), "the thread ends");
            int count;
            lock (shown) {
                count = shown.Count;
                Check.Contains("《晴天》", shown[count - 1], "the line shows the request");
            }
            lock (logged) {
                Check.Contains("Request by 小鱼 for 晴天 - 林远 accepted", string.Join("\n", logged), "log");
            }
            Check.True(w.Stop(TimeSpan.FromSeconds(1)), "a second stop");
            lock (shown) {
                Check.Equal(count, shown.Count, "nothing sent after Stop");
            }
        }
    }
}
