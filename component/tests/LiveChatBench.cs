// The live chat's figures beyond ChatBench's, run by scripts/bench-chat (not
// by ctest: times are measured here, never asserted in tests):
//  - the request thread's CPU while the room is idle, with a 10,000-title
//    free list;
//  - a state file at the bounds of RoomState: loaded and restored;
//  - a POST answered while 200 clients hold the ingest's door;
//  - a viewer's PRIVMSG, through ngircd and the real host, to the decision
//    in the host's log;
//  - the rejoin after an outage of the server (60 s by default).
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using MirovanMusicBLL.Requests;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL.Tests
{
    public static class LiveChatBench
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("idle CPU with a 10,000-title free list", IdleCpu));
            cases.Add(Case("a state file at its bounds", StateAtBounds));
            cases.Add(Case("a POST among 200 slow clients", SlowClients));
            cases.Add(Case("PRIVMSG through the real host", ThroughHost));
            cases.Add(Case("rejoin after an outage", Outage));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("bench: " + name, a);
        }

        private static string F(string format, params object[] args)
        {
            return string.Format(CultureInfo.InvariantCulture, format, args);
        }

        // The process's CPU over 10 s while the room waits for chat: once
        // with a song of the free list playing (lyrics and its end wake the
        // thread), once with none of the free list in the catalogue.
        private static void IdleCpu()
        {
            var songs = Enumerable.Range(0, 10000).Select(i => new Song("歌" + i, "测试", 240,
                Enumerable.Range(0, 40).Select(k => new LyricLine(k * 6, "第" + k + "句")).ToList())).ToList();
            foreach (bool inCatalogue in new[] { true, false }) {
                RequestRules rules = Fixtures.Open();
                rules.PlayFreeListWhenIdle = true;
                rules.UseFreeList = true;
                rules.FreeList = Enumerable.Range(0, 10000).Select(i => (inCatalogue ? "歌" : "没有的歌") + i).ToList();
                int shown = 0;
                var worker = new RequestWorker(rules, new SongCatalogue(songs), new List<ChatMessage>(), 1,
                                               line => Interlocked.Increment(ref shown), line => { });
                worker.Start();
                Thread.Sleep(2000);
                Process self = Process.GetCurrentProcess();
                self.Refresh();
                TimeSpan before = self.TotalProcessorTime;
                var clock = Stopwatch.StartNew();
                Thread.Sleep(10000);
                self.Refresh();
                double share = (self.TotalProcessorTime - before).TotalMilliseconds / clock.Elapsed.TotalMilliseconds;
                worker.Stop(TimeSpan.FromSeconds(2));
                Console.WriteLine(F("idle room, 10,000-title free list {0}: {1:0.00} % of a core (the whole process), " +
                                        "{2} lines shown", inCatalogue ? "playing" : "of songs not in the catalogue",
                                    share * 100, shown));
            }
        }

        private static void StateAtBounds()
        {
            var songs = Enumerable.Range(0, 10000).Select(i => new Song("歌" + i, "测试", 240, null)).ToList();
            var catalogue = new SongCatalogue(songs);
            var s = new RoomState { Clock = 1000 };
            for (int i = 0; i < RoomState.MaxQueue; ++i) {
                s.Queue.Add(new EntryState { Title = "歌" + i, Artist = "测试", User = "观众" + i, Paid = true, At = i });
            }
            for (int i = 0; i < RoomState.MaxPlayed; ++i) {
                s.Played.Add(new EntryState { Title = "歌" + (5000 + i), Artist = "测试", User = "观众" + i, At = i });
            }
            for (int i = 0; i < RoomState.MaxViewers; ++i) {
                s.Gifts["观众" + i] = 1 + i % 7;
                s.ViewerCooldowns["观众" + i] = 999;
            }
            for (int i = 0; i < RoomState.MaxSongs; ++i) {
                s.SongCooldowns.Add(new SongTime { Title = "歌" + (i % 10000), Artist = "测试", At = 999 });
            }
            for (int i = 0; i < RoomState.MaxBlocked; ++i) {
                s.BlockedUsers.Add("坏人" + i);
                s.BlockedSongs.Add("禁" + i);
            }
            using (var dir = new TempFolder()) {
                var file = new StateFile(StateFile.PathFor(dir.Path, "bounds"), null);
                file.Save(s);
                long bytes = new FileInfo(file.FilePath).Length;
                var times = new List<double>();
                for (int run = 0; run < 5; ++run) {
                    GC.Collect();
                    long memory = GC.GetTotalMemory(true);
                    var clock = Stopwatch.StartNew();
                    RoomState loaded = file.Load();
                    var engine = new SongRequestEngine(Fixtures.Open(), catalogue, new TimerPlayback(), line => { });
                    engine.Restore(loaded);
                    times.Add(clock.Elapsed.TotalMilliseconds);
                    Console.WriteLine(F("run {0}: {1:0} ms, {2} waiting, {3:0} MB more managed memory", run,
                                        times[run], engine.Queue.Count, (GC.GetTotalMemory(false) - memory) / 1e6));
                }
                times.Sort();
                Console.WriteLine(F("state file at its bounds ({0:0.0} MB): loaded and restored in {1:0} ms (median of 5)",
                                    bytes / 1e6, times[2]));
            }
        }

        private static void SlowClients()
        {
            var settings = new Dictionary<string, object> { { "ingest_enabled", true }, { "ingest_port", 0 },
                                                            { "ingest_token", IngestTests.Token } };
            using (var room = new LiveRoom("4242", settings)) {
                int port = room.Runner.IngestPort;
                var slow = new List<Socket>();
                var times = new List<double>();
                try {
                    byte[] start = Encoding.ASCII.GetBytes("POST /chat HTTP/1.1\r\n");
                    for (int i = 0; i < 200; ++i) {
                        var s = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
                        s.Connect(IPAddress.Loopback, port);
                        s.Send(start, 0, 1 + i % start.Length, SocketFlags.None);
                        slow.Add(s);
                    }
                    for (int n = 0; n < 20; ++n) {
                        // A byte from each slow client, then a whole POST.
                        foreach (Socket s in slow) {
                            try {
                                s.Send(new[] { (byte)'X' });
                            } catch (SocketException) {
                            }
                        }
                        var clock = Stopwatch.StartNew();
                        Newtonsoft.Json.Linq.JObject o = CrashTests.Post(port, n);
                        times.Add(clock.Elapsed.TotalMilliseconds);
                        Check.True(o != null && (string)o["result"] != null, "answered: " + o);
                        Thread.Sleep(200);
                    }
                } finally {
                    foreach (Socket s in slow) {
                        s.Close();
                    }
                }
                times.Sort();
                Console.WriteLine(F("a POST among 200 slow clients, 20 samples: p50 {0:0.0} ms, max {1:0.0} ms", times[10],
                                    times[19]));
            }
        }

        // The decision's log line is sent by the component in the same round
        // as the line, before its state is written; the line follows the
        // write (see "PRIVMSG to line latency" for that step). Timed from the
        // moment the PRIVMSG reaches the channel (a listening viewer gets it
        // as the component does; ngircd holds back a viewer that sends fast),
        // and from the viewer's send.
        private static void ThroughHost()
        {
            const int Samples = 400;
            using (var server = new IrcServer()) {
                string room = "irc://127.0.0.1:" + server.PlainPort + "/#room";
                var settings = new Dictionary<string, object> { { "irc_nick", "mirovanbot" }, { "replies", false } };
                using (var rig = new HostRig(room, settings, null, HostTests.OpenRules)) {
                    Process host = rig.Start();
                    try {
                        Eventually.Until(() => rig.Logged("Chat: joined #room.") == 1 || host.HasExited, "joined", 60);
                        var clock = Stopwatch.StartNew();
                        var arrived = new Dictionary<string, double>();
                        using (var listener = new IrcViewer(server.PlainPort, "listener", "#room")) {
                            listener.OnMessage = text => {
                                lock (arrived) {
                                    arrived[text] = clock.Elapsed.TotalMilliseconds;
                                }
                            };
                            var viewers = Enumerable.Range(0, 20)
                                              .Select(i => new IrcViewer(server.PlainPort, "h" + i, "#room"))
                                              .ToList();
                            var fromSend = new List<double>();
                            var fromArrival = new List<double>();
                            using (var log = new FileStream(rig.LogPath, FileMode.Open, FileAccess.Read,
                                                            FileShare.ReadWrite)) {
                                log.Seek(0, SeekOrigin.End);
                                var reader = new StreamReader(log, Encoding.UTF8);
                                for (int i = 0; i < Samples; ++i) {
                                    string key = "测" + i.ToString(CultureInfo.InvariantCulture);
                                    double sent = clock.Elapsed.TotalMilliseconds;
                                    viewers[i % viewers.Count].Say("点歌 " + key);
                                    string wanted = "\"" + key + "\" refused";
                                    while (true) {
                                        string line = reader.ReadLine();
                                        if (line == null) {
                                            Check.True(clock.Elapsed.TotalMilliseconds - sent < 20000, "the decision of " + key);
                                            Thread.SpinWait(200);
                                            continue;
                                        }
                                        if (!line.Contains(wanted)) {
                                            continue;
                                        }
                                        double now = clock.Elapsed.TotalMilliseconds;
                                        fromSend.Add(now - sent);
                                        double at;
                                        Eventually.Until(() => {
                                            lock (arrived) {
                                                return arrived.ContainsKey("点歌 " + key);
                                            }
                                        }, "the listener hears " + key);
                                        lock (arrived) {
                                            at = arrived["点歌 " + key];
                                        }
                                        fromArrival.Add(Math.Max(0, now - at));
                                        break;
                                    }
                                }
                            }
                            foreach (IrcViewer v in viewers) {
                                v.Dispose();
                            }
                            Console.WriteLine(Quantiles("PRIVMSG arrived to the decision in the real host's log",
                                                        fromArrival));
                            Console.WriteLine(Quantiles("viewer's PRIVMSG sent to the decision in the real host's log " +
                                                            "(through ngircd)", fromSend));
                        }
                    } finally {
                        HostRig.Kill(host);
                    }
                }
            }
        }

        private static string Quantiles(string what, List<double> ms)
        {
            ms.Sort();
            Func<double, double> q = f => ms[Math.Min(ms.Count - 1, (int)(f * ms.Count))];
            return F("{0}, {1} samples: p50 {2:0.00} ms, p99 {3:0.00} ms, max {4:0.00} ms", what, ms.Count, q(0.5), q(0.99),
                     ms[ms.Count - 1]);
        }

        private static void Outage()
        {
            string text = Environment.GetEnvironmentVariable("MIROVAN_OUTAGE_SECONDS");
            int seconds = string.IsNullOrEmpty(text) ? 60 : int.Parse(text, CultureInfo.InvariantCulture);
            using (var server = new IrcServer())
            using (var room = new LiveRoom("irc://127.0.0.1:" + server.PlainPort + "/#room",
                                           new Dictionary<string, object> { { "irc_nick", "mirovanbot" } })) {
                Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "joined");
                server.Kill();
                Thread.Sleep(seconds * 1000);
                server.Start();
                var clock = Stopwatch.StartNew();
                Eventually.Until(() => room.Logged("Chat: joined #room.") == 2, "joined again", 120);
                Console.WriteLine(F("an outage of {0} s: joined again {1:0.0} s after the server was back", seconds,
                                    clock.Elapsed.TotalSeconds));
            }
        }
    }
}
