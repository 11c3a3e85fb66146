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
            string built = Environment.GetEnvironmentVariable("MIROVAN_HOST_ROOT");
            Check.True(!string.IsNullOrEmpty(built) && File.Exists(Path.Combine(built, "mirovan-host")),
                       "MIROVAN_HOST_ROOT names the laid-out host");
            int seed = Environment.TickCount;
            Console.WriteLine("crash test seed " + seed);
            var random = new Random(seed);
            using (var home = new TempFolder()) {
                string root = LayOut(built, home.Path);
                int port = Eventually.FreePort();
                string config = Path.Combine(home.Path, "config");
                string data = Path.Combine(home.Path, "data");
                Directory.CreateDirectory(Path.Combine(config, "MirovanMusic"));
                File.WriteAllText(Path.Combine(config, "MirovanMusic", "settings.json"),
                                  JsonConvert.SerializeObject(new Dictionary<string, object> {
                                      { "ingest_enabled", true }, { "ingest_port", port },
                                      { "ingest_token", IngestTests.Token } }));
                string statePath = Path.Combine(data, "MirovanMusic", "state", "crash.state.json");
                var sent = new List<Sent>();
                int next = 0;
                for (int round = 0; round < Rounds; ++round) {
                    using (Process host = StartHost(root, config, data, round)) {
                        try {
                            Eventually.Until(() => Accepts(port) || host.HasExited, "the host's ingest listens", 60);
                            Check.True(!host.HasExited, "the host runs: " + File.ReadAllText(Path.Combine(root, "host-" + round + ".log")));
                            var stop = new ManualResetEvent(false);
                            var senderDone = new ManualResetEvent(false);
                            var sender = new Thread(() => {
                                try {
                                    while (!stop.WaitOne(0)) {
                                        var s = new Sent { N = next++ };
                                        lock (sent) {
                                            sent.Add(s);
                                        }
                                        s.Acknowledged = Send(port, s.N);
                                        if (!s.Acknowledged) {
                                            break;
                                        }
                                    }
                                } finally {
                                    senderDone.Set();
                                }
                            }) { IsBackground = true };
                            sender.Start();
                            // Killed anywhere in the stream of requests: between
                            // them, inside a decision, inside the state write.
                            Thread.Sleep(random.Next(20, 600));
                            host.Kill();
                            host.WaitForExit();
                            stop.Set();
                            Check.True(senderDone.WaitOne(TimeSpan.FromSeconds(60)), "the sender notices the kill");
                        } finally {
                            if (!host.HasExited) {
                                host.Kill();
                            }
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
        private static bool Send(int port, int n)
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
                        return false;
                    }
                    JObject o = JObject.Parse(answer.Substring(start, answer.IndexOf('\n', start) - start));
                    Check.Equal("Accepted", (string)o["result"], "request " + n + " accepted: " + o);
                    return (bool)o["saved"];
                }
            } catch (IOException) {
                return false;
            } catch (SocketException) {
                return false;
            }
        }

        // A host folder of the test's own: the executable, the plug-in with the
        // component, a catalogue of many long songs, a scene of one source.
        private static string LayOut(string built, string home)
        {
            string root = Path.Combine(home, "host");
            Directory.CreateDirectory(root);
            File.Copy(Path.Combine(built, "mirovan-host"), Path.Combine(root, "mirovan-host"));
            IrcServer.Run("chmod", "+x \"" + Path.Combine(root, "mirovan-host") + "\"");
            IrcServer.Run("cp", "-r \"" + Path.Combine(built, "plugins") + "\" \"" + Path.Combine(built, "locale") +
                                    "\" \"" + root + "\"");
            var songs = Enumerable.Range(0, Songs).Select(i => new Dictionary<string, object> {
                { "title", "歌" + i }, { "artist", "测试" }, { "length", 36000 } });
            File.WriteAllText(Path.Combine(root, "plugins", "MirovanMusic", "songs.json"),
                              JsonConvert.SerializeObject(new Dictionary<string, object> { { "songs", songs } }));
            File.WriteAllText(Path.Combine(root, "scene.xconfig"),
                              "scene {\n    width : 640\n    height : 120\n    sources {\n        \"点歌台\" {\n" +
                                  "            class : \"MirovanTV点歌插件\"\n            x : 0.0\n            y : 0.0\n" +
                                  "            cx : 640.0\n            cy : 48.0\n            data {\n" +
                                  "                room_id : \"crash\"\n                order_price : 1\n" +
                                  "                limit_mode : 0\n                cold_mode : 0\n" +
                                  "                is_music_length : 0\n                free_play_mode : 0\n" +
                                  "                fontSize : 24\n            }\n        }\n    }\n}\n");
            return root;
        }

        private static Process StartHost(string root, string config, string data, int round)
        {
            var info = new ProcessStartInfo(Path.Combine(root, "mirovan-host"),
                                            "run scene.xconfig --seconds 600 --fps 5 --log host-" + round + ".log") {
                UseShellExecute = false,
                WorkingDirectory = root,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            info.EnvironmentVariables["XDG_CONFIG_HOME"] = config;
            info.EnvironmentVariables["XDG_DATA_HOME"] = data;
            info.EnvironmentVariables["MONO_DEBUG"] = "no-gdb-backtrace";
            info.EnvironmentVariables["MONO_CRASH_NOFILE"] = "1";
            Process p = Process.Start(info);
            p.OutputDataReceived += (s, e) => { };
            p.ErrorDataReceived += (s, e) => { };
            p.BeginOutputReadLine();
            p.BeginErrorReadLine();
            return p;
        }

        private static bool Accepts(int port)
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
