// Crash safety with the real host: the stand-in host runs a scene whose room
// is served by the local ingest endpoint; requests arrive over HTTP while
// the host is killed (SIGKILL) at random moments and started again. Every
// request the endpoint acknowledged must be in the room's state exactly
// once, with its gift counted once; one in flight at the kill is there
// wholly or not at all.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using MirovanMusicBLL.State;
using Newtonsoft.Json;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Tests
{
    public static class CrashTests
    {
        private const int Songs = 3000;
        private const int Rounds = 8;
        private const int PerRound = 60;

        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(new KeyValuePair<string, Action>("crash: the host killed while requests arrive", KilledHost));
        }

        private sealed class Sent
        {
            public int N;
            public bool Acknowledged;
        }

        private static void KilledHost()
        {
            int seed = Environment.TickCount;
            Console.WriteLine("crash test seed " + seed);
            var random = new Random(seed);
            int port = Eventually.FreePort();
            var settings = new Dictionary<string, object> { { "ingest_enabled", true }, { "ingest_port", port },
                                                            { "ingest_token", IngestTests.Token } };
            using (var rig = new HostRig("crash", settings, ManySongs(), CrashRules)) {
                string statePath = Path.Combine(rig.StateFolder, "crash.state.json");
                var sent = new List<Sent>();
                int next = 0;
                for (int round = 0; round < Rounds; ++round) {
                    using (Process host = rig.Start()) {
                        try {
                            Eventually.Until(() => Accepts(port) || host.HasExited, "the host's ingest listens", 60);
                            Check.True(!host.HasExited, "the host runs: " + rig.LogText());
                            var stop = new ManualResetEvent(false);
                            var senderDone = new ManualResetEvent(false);
                            var acknowledgedThisRound = new ManualResetEvent(false);
                            var sender = new Thread(() => {
                                try {
                                    // At most PerRound a round: the queue holds 500.
                                    while (!stop.WaitOne(0) && next < PerRound * (round + 1)) {
                                        var s = new Sent { N = next++ };
                                        lock (sent) {
                                            sent.Add(s);
                                        }
                                        s.Acknowledged = Send(port, s.N);
                                        if (!s.Acknowledged) {
                                            break;
                                        }
                                        acknowledgedThisRound.Set();
                                    }
                                } finally {
                                    senderDone.Set();
                                }
                            }) { IsBackground = true };
                            sender.Start();
                            // Once the round has one request acknowledged (a slow
                            // machine may take longer than the kill's delay to
                            // write its first state), killed anywhere in the
                            // stream of requests: between them, inside a
                            // decision, inside the state write.
                            WaitHandle.WaitAny(new WaitHandle[] { acknowledgedThisRound, senderDone },
                                               TimeSpan.FromSeconds(60));
                            Thread.Sleep(random.Next(20, 300));
                            HostRig.Kill(host);
                            stop.Set();
                            Check.True(senderDone.WaitOne(TimeSpan.FromSeconds(60)), "the sender notices the kill");
                        } finally {
                            HostRig.Kill(host);
                        }
                    }
                    CheckState(statePath, sent, round);
                    Console.WriteLine("round " + round + ": " + sent.Count(x => x.Acknowledged) + " acknowledged of " +
                                      sent.Count + " sent so far");
                }
                Check.True(sent.Count(s => s.Acknowledged) >= Rounds, "requests were acknowledged: " +
                                                                          sent.Count(s => s.Acknowledged));
                Check.Equal(0, Directory.GetFiles(Path.GetDirectoryName(statePath), "*.damaged-*").Length,
                            "no state file was ever set aside");
            }
        }

        // The scene's rules: a price of 1, no other limit.
        public const string CrashRules = "                order_price : 1\n                limit_mode : 0\n" +
                                         "                cold_mode : 0\n                is_music_length : 0\n" +
                                         "                free_play_mode : 0\n";

        // A catalogue of many long songs, 歌0 …
        public static IEnumerable<Dictionary<string, object>> ManySongs()
        {
            return Enumerable.Range(0, Songs).Select(i => new Dictionary<string, object> {
                { "title", "歌" + i }, { "artist", "测试" }, { "length", 36000 } });
        }

        private static void CheckState(string path, List<Sent> sent, int round)
        {
            string problem;
            RoomState state = File.Exists(path) ? StateFile.Parse(File.ReadAllText(path), out problem) : null;
            Check.True(state != null || !sent.Any(s => s.Acknowledged), "round " + round + ": a readable state file");
            if (state == null) {
                return;
            }
            var kept = state.Played.Concat(state.Queue).ToList();
            foreach (Sent s in sent) {
                string user = "u" + s.N;
                int songs = kept.Count(e => e.User == user && e.Title == "歌" + s.N);
                int gift;
                state.Gifts.TryGetValue(user, out gift);
                string what = "round " + round + ", request " + s.N + (s.Acknowledged ? " (acknowledged)" : " (in flight)");
                Check.True(songs <= 1, what + ": never doubled");
                Check.True(gift == songs, what + ": its gift counted once with its request (" + gift + ", " + songs + ")");
                if (s.Acknowledged) {
                    Check.Equal(1, songs, what + ": kept");
                }
            }
            Check.Equal(kept.Count, kept.Select(e => e.Title).Distinct().Count(), "round " + round + ": no song twice");
        }

        // One request: gift 2, price 1, so an accepted one leaves 1 unspent.
        // True when the endpoint acknowledged it as accepted and kept.
        public static bool Send(int port, int n)
        {
            JObject o = Post(port, n);
            if (o == null) {
                return false;
            }
            Check.Equal("Accepted", (string)o["result"], "request " + n + " accepted: " + o);
            return (bool)o["saved"];
        }

        // The endpoint's answer to request n; null when the connection broke.
        public static JObject Post(int port, int n)
        {
            string body = JsonConvert.SerializeObject(new Dictionary<string, object> {
                { "user", "u" + n }, { "message", "点歌 歌" + n }, { "gift", 2 } });
            byte[] bytes = Encoding.UTF8.GetBytes(body);
            try {
                using (var c = new TcpClient()) {
                    c.Connect(IPAddress.Loopback, port);
                    NetworkStream s = c.GetStream();
                    s.ReadTimeout = 30000;
                    byte[] head = Encoding.ASCII.GetBytes("POST /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Mirovan-Token: " +
                                                          IngestTests.Token + "\r\nContent-Length: " + bytes.Length +
                                                          "\r\n\r\n");
                    s.Write(head, 0, head.Length);
                    s.Write(bytes, 0, bytes.Length);
                    string answer = new StreamReader(s, Encoding.UTF8).ReadToEnd();
                    int start = answer.IndexOf("{\"line\"", StringComparison.Ordinal);
                    if (start < 0) {
                        return null;
                    }
                    return JObject.Parse(answer.Substring(start, answer.IndexOf('\n', start) - start));
                }
            } catch (IOException) {
                return null;
            } catch (SocketException) {
                return null;
            }
        }

        public static bool Accepts(int port)
        {
            try {
                using (var c = new TcpClient()) {
                    c.Connect(IPAddress.Loopback, port);
                    return true;
                }
            } catch (SocketException) {
                return false;
            }
        }
    }
}
