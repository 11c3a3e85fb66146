// The room's state file: what the engine accepted comes back whole; a
// damaged file is set aside; a crash before the swap leaves the old file.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using MirovanMusicBLL.Requests;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL.Tests
{
    public static class StateTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("the engine's state comes back whole", RoundTrip));
            cases.Add(Case("damaged files are set aside", Damaged));
            cases.Add(Case("a crash before the swap keeps the old file", CrashBeforeSwap));
            cases.Add(Case("a writer killed mid-write leaves the old or the new state", KilledWriter));
            cases.Add(Case("a reader never sees a half-written file", WholeWhileWriting));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("state: " + name, a);
        }

        private static void RoundTrip()
        {
            using (var dir = new TempFolder()) {
                RequestRules rules = Fixtures.Open();
                rules.Price = 5;
                rules.Cooldown = CooldownMode.PerViewer;
                rules.CooldownSeconds = 100;
                rules.PaidBeforeFree = true;
                var d = new Desk(rules);
                d.Say(1, "小鱼", "点歌 晴天", 12);           // plays, 7 left
                d.Say(2, "阿杰", "点歌 夜航", 5);            // waits, 0 left
                d.Say(3, "老王", "", 3);                    // a gift alone
                d.Say(4, "主播", "点歌 海边的风", 0, true);  // the streamer's, free
                d.Say(5, "主播", "拉黑 捣蛋鬼", 0, true);
                d.Say(6, "主播", "禁歌 Blue Hour", 0, true);
                var file = new StateFile(StateFile.PathFor(dir.Path, "room1"), null);
                RoomState captured = d.Engine.Capture();
                file.Save(captured);

                var again = new Desk(rules);
                RoomState loaded = new StateFile(file.FilePath, null).Load();
                Check.True(loaded != null, "the file loads");
                again.Engine.Restore(loaded);
                Check.Equal("晴天", again.Engine.Playing.Entry.Song.Title, "the playing song");
                Check.Equal(1.0, again.Engine.Playing.StartedAt, "when it started");
                Check.Equal(d.QueueTitles(), again.QueueTitles(), "the queue in order");
                Check.Equal(true, again.Engine.Queue.Entries[0].Paid, "paid stays paid");
                Check.Equal(7, again.Engine.GiftValueOf("小鱼"), "gift value left");
                Check.Equal(3, again.Engine.GiftValueOf("老王"), "a gift alone");
                Check.Equal(6.0, again.Engine.Now, "the clock");
                Check.Equal(RequestResult.CoolingDown, again.Say(50, "小鱼", "点歌 长夜漫漫", 10).Result,
                            "the cooldown continues");
                Check.Equal(RequestResult.BlockedUser, again.Say(51, "捣蛋鬼", "点歌 Blue Hour", 10).Result,
                            "the blocked user stays blocked");
                Check.Equal(RequestResult.BlockedSong, again.Say(52, "新人", "点歌 Blue Hour", 10).Result,
                            "the blocked song stays blocked");
                Check.Equal("晴天", string.Join(",", again.Engine.Played.Select(e => e.Song.Title)), "played history");
                Check.Equal(JsonOf(captured), JsonOf(loaded), "every field read back");
            }
        }

        private static void Damaged()
        {
            var table = new[] {
                "{ not json",
                "",
                "null",
                "{\"Version\": 99, \"Queue\": []}",
                "{\"Version\": 1, \"Queue\": null}",
                "{\"Version\": 1, \"Queue\": [{\"User\": \"a\"}]}",
                "{\"Version\": 1, \"Clock\": -5}",
                // More than a room keeps: the queue's cap plus one.
                QueueOf(RoomState.MaxQueue + 1),
                // Larger than any state file this component writes.
                "{\"Version\": 1, \"Queue\": [], \"Pad\": \"" + new string('x', (int)StateFile.MaxBytes) + "\"}",
            };
            foreach (string text in table) {
                using (var dir = new TempFolder()) {
                    string path = StateFile.PathFor(dir.Path, "r");
                    File.WriteAllText(path, text);
                    var log = new List<string>();
                    RoomState s = new StateFile(path, log.Add).Load();
                    Check.True(s == null, "no state from \"" + text + "\"");
                    Check.True(!File.Exists(path), "the damaged file is moved away: " + text);
                    string[] aside = Directory.GetFiles(dir.Path, "r.state.json.damaged-*");
                    Check.Equal(1, aside.Length, "one file set aside for \"" + text + "\"");
                    Check.Equal(text, File.ReadAllText(aside[0]), "kept as it was");
                    Check.Equal(1, log.Count, "one log line for \"" + text + "\"");
                    Check.Contains("the room starts empty", log[0], "the log line says what happens");
                }
            }
            using (var dir = new TempFolder()) {
                var log = new List<string>();
                Check.True(new StateFile(StateFile.PathFor(dir.Path, "r"), log.Add).Load() == null, "no file, no state");
                Check.Equal(0, log.Count, "a missing file is no damage");
                // A full queue loads.
                string path = StateFile.PathFor(dir.Path, "full");
                File.WriteAllText(path, QueueOf(RoomState.MaxQueue));
                RoomState full = new StateFile(path, log.Add).Load();
                Check.True(full != null && full.Queue.Count == RoomState.MaxQueue, "a queue at the cap loads");
            }
        }

        // A state file text with `n` waiting requests.
        private static string QueueOf(int n)
        {
            var s = new RoomState();
            for (int i = 0; i < n; ++i) {
                s.Queue.Add(new EntryState { Title = "歌" + i, Artist = "测试", User = "u" + i });
            }
            return Newtonsoft.Json.JsonConvert.SerializeObject(s);
        }

        private static void CrashBeforeSwap()
        {
            using (var dir = new TempFolder()) {
                string path = StateFile.PathFor(dir.Path, "r");
                var file = new StateFile(path, null);
                file.Save(new RoomState { Clock = 42 });
                // What a kill during the write leaves: half a temporary file.
                File.WriteAllText(path + ".tmp", "{\"Version\": 1, \"Clo");
                RoomState s = new StateFile(path, null).Load();
                Check.Equal(42.0, s.Clock, "the last complete state");
                Check.True(!File.Exists(path + ".tmp"), "the half-written file is cleared away");
                file.Save(new RoomState { Clock = 43 });
                file.Save(new RoomState { Clock = 44 });
                Check.Equal(44.0, file.Load().Clock, "a replaced file holds the newest state");
                Check.Equal(1, Directory.GetFiles(dir.Path).Length, "no temporary files stay");
            }
        }

        // The child's work: write ever newer states of a long queue (each
        // some megabytes) until it is killed.
        public static int WriteStates(string path)
        {
            var file = new StateFile(path, null);
            for (int n = 2;; ++n) {
                var s = new RoomState { Clock = n };
                for (int i = 0; i < RoomState.MaxQueue; ++i) {
                    s.Queue.Add(new EntryState { Title = "歌" + i, Artist = "歌手", User = "观众" + i, At = i });
                }
                for (int i = 0; i < 40000; ++i) {
                    s.Gifts["观众" + i] = i + 1;
                }
                file.Save(s);
            }
        }

        private static void KilledWriter()
        {
            var random = new Random();
            using (var dir = new TempFolder()) {
                string path = StateFile.PathFor(dir.Path, "r");
                new StateFile(path, null).Save(new RoomState { Clock = 1 });
                string runner = typeof(StateTests).Assembly.Location;
                for (int round = 0; round < 6; ++round) {
                    var info = new System.Diagnostics.ProcessStartInfo("mono", "\"" + runner + "\" --write-states \"" +
                                                                                   path + "\"") {
                        UseShellExecute = false,
                    };
                    using (var writer = System.Diagnostics.Process.Start(info)) {
                        try {
                            // Killed inside a write: the temporary file has begun.
                            Eventually.Until(() => HasBegun(path + ".tmp") || writer.HasExited, "the writer writes");
                            System.Threading.Thread.Sleep(random.Next(0, 60));
                        } finally {
                            if (!writer.HasExited) {
                                writer.Kill();
                            }
                            writer.WaitForExit();
                        }
                    }
                    var log = new List<string>();
                    RoomState s = new StateFile(path, log.Add).Load();
                    Check.True(s != null, "round " + round + ": a state, old or new (" + string.Join(" ", log) + ")");
                    Check.True(s.Clock == 1 || (s.Queue.Count == RoomState.MaxQueue && s.Gifts.Count == 40000),
                               "round " + round + ": whole: the first or a full one");
                }
            }
        }

        // The writer renames its temporary file away at any moment: gone
        // between two looks is "not begun", never an error of the test.
        private static bool HasBegun(string temp)
        {
            try {
                return new FileInfo(temp).Length > 0;
            } catch (IOException) {
                return false;
            }
        }

        // While a writer replaces the file again and again, every read of it
        // finds a whole state: the old file until the new one takes its
        // place in one rename.
        private static void WholeWhileWriting()
        {
            using (var dir = new TempFolder()) {
                string path = StateFile.PathFor(dir.Path, "r");
                new StateFile(path, null).Save(new RoomState { Clock = 1 });
                string runner = typeof(StateTests).Assembly.Location;
                var info = new System.Diagnostics.ProcessStartInfo("mono", "\"" + runner + "\" --write-states \"" + path +
                                                                               "\"") { UseShellExecute = false };
                using (var writer = System.Diagnostics.Process.Start(info)) {
                    try {
                        var clock = System.Diagnostics.Stopwatch.StartNew();
                        int reads = 0, newer = 0;
                        while (clock.Elapsed < TimeSpan.FromSeconds(4) || newer < 3) {
                            Check.True(clock.Elapsed < TimeSpan.FromSeconds(60), "the writer replaces the file");
                            byte[] bytes = File.ReadAllBytes(path);
                            ++reads;
                            int end = bytes.Length - 1;
                            while (end >= 0 && bytes[end] <= (byte)' ') {
                                --end;
                            }
                            Check.True(bytes.Length > 0 && bytes[0] == (byte)'{' && end > 0 && bytes[end] == (byte)'}',
                                       "read " + reads + ": a whole file (" + bytes.Length + " bytes)");
                            if (bytes.Length > 1000) {
                                ++newer;
                            }
                        }
                    } finally {
                        if (!writer.HasExited) {
                            writer.Kill();
                        }
                        writer.WaitForExit();
                    }
                }
            }
        }

        private static string JsonOf(RoomState s)
        {
            return Newtonsoft.Json.JsonConvert.SerializeObject(s);
        }
    }

    // A folder of its own for one case, removed afterwards.
    public sealed class TempFolder : IDisposable
    {
        public TempFolder()
        {
            Path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "mirovan-test-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(Path);
        }

        public string Path { get; private set; }

        public void Dispose()
        {
            try {
                Directory.Delete(Path, true);
            } catch (IOException) {
            }
        }
    }
}
