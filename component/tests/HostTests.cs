// The live chat through the real stand-in host: the plug-in starts the
// embedded runtime and the component exactly as in a broadcast, so what
// differs from a plain `mono` process (the runtime's configuration, the
// notification path) is part of each case.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;

namespace MirovanMusicBLL.Tests
{
    public static class HostTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("TLS in the embedded runtime", Tls));
            cases.Add(Case("a read-only state folder: nothing acknowledged that is not kept", () => Unwritable(false)));
            cases.Add(Case("a full state folder: nothing acknowledged that is not kept", () => Unwritable(true)));
            cases.Add(Case("slow clients at the ingest, an impostor and a channel operator on IRC", SlowAndImpostor));
        }

        // Every request free and unlimited, nothing played unasked.
        public const string OpenRules = "                order_price : 0\n                limit_mode : 0\n" +
                                        "                cold_mode : 0\n                free_play_mode : 0\n";

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("host: " + name, a);
        }

        // Requests over the ingest while the state folder can be written,
        // can't be (read-only or full), across a SIGKILL and a restart, and
        // can be again: every acknowledged request is in the state file, no
        // refused one is, and the gifts of refused requests stay unspent.
        private static void Unwritable(bool full)
        {
            int port = Eventually.FreePort();
            var settings = new Dictionary<string, object> { { "ingest_enabled", true }, { "ingest_port", port },
                                                            { "ingest_token", IngestTests.Token } };
            using (var rig = new HostRig("keep", settings, CrashTests.ManySongs(), CrashTests.CrashRules))
            using (var folder = new UnwritableFolder(rig.StateFolder)) {
                string statePath = Path.Combine(rig.StateFolder, "keep.state.json");
                var acknowledged = new List<int>();
                var refused = new List<int>();
                var lostAtKill = new List<int>();
                int n = 0;
                Func<Newtonsoft.Json.Linq.JObject> send = () => {
                    int i = n++;
                    Newtonsoft.Json.Linq.JObject o = CrashTests.Post(port, i);
                    Check.True(o != null, "request " + i + " answered");
                    if ((bool)o["accepted"]) {
                        Check.Equal(true, (bool)o["saved"], "an accepted request is kept: " + o);
                        acknowledged.Add(i);
                    } else {
                        Check.Equal("Unsaved", (string)o["result"], "request " + i + ": " + o);
                        Check.Equal("@u" + i + " × 暂时无法记录点歌", (string)o["reply"], "the reply says so");
                        Check.Equal(false, (bool)o["saved"], "not kept: " + o);
                        refused.Add(i);
                    }
                    return o;
                };
                Process host = StartListening(rig, port);
                try {
                    for (int i = 0; i < 3; ++i) {
                        send();
                    }
                    Check.Equal(3, acknowledged.Count, "accepted while the folder can be written");
                    if (full) {
                        folder.Full();
                    } else {
                        folder.ReadOnly();
                    }
                    for (int i = 0; i < 4; ++i) {
                        send();
                    }
                    Check.Equal(3, acknowledged.Count, "nothing acknowledged while it can't be written");
                    Eventually.Until(() => rig.Logged("could not be written") == 1, "one log line for the episode");
                    lostAtKill.AddRange(refused);
                    HostRig.Kill(host);
                    host = StartListening(rig, port);
                    Eventually.Until(() => rig.Logged("State restored:") == 1, "a restore after the kill", 20);
                    Check.Equal(1, rig.Logged("State restored: 2 waiting, 1 playing"), "the kept requests after the kill: " + rig.LogText());
                    send();
                    Check.Equal(3, acknowledged.Count, "still refused after the restart");
                    folder.Writable();
                    // Taken again once a write succeeds (tried every second).
                    Eventually.Until(() => (bool)send()["accepted"], "a request accepted again", 20);
                    send();
                    Eventually.Until(() => rig.Logged("is written again") >= 1, "the end of the episode is logged");
                    Check.Equal(1, rig.Logged("is written again"), "one log line for the end of the episode: " + rig.LogText());
                    Check.Equal(1, rig.Logged("could not be written"), "one log line for the episode: " + rig.LogText());
                    HostRig.Kill(host);
                } finally {
                    HostRig.Kill(host);
                }
                string problem;
                State.RoomState state = State.StateFile.Parse(File.ReadAllText(statePath), out problem);
                Check.True(state != null, "a readable state file: " + problem);
                var kept = state.Played.Concat(state.Queue).Select(e => e.User).ToList();
                foreach (int i in acknowledged) {
                    Check.Equal(1, kept.Count(u => u == "u" + i), "acknowledged request " + i + " kept once");
                }
                foreach (int i in refused) {
                    Check.Equal(0, kept.Count(u => u == "u" + i), "refused request " + i + " not kept");
                    int gift;
                    state.Gifts.TryGetValue("u" + i, out gift);
                    Check.Equal(lostAtKill.Contains(i) ? 0 : 2, gift,
                                "the gift of refused request " + i + (lostAtKill.Contains(i) ? ", lost with the kill before any write" : ", unspent"));
                }
            }
        }

        // One host serving an IRC channel: a viewer named like the channel
        // (the streamer's default nick) and a listed moderator's nick are
        // refused, the channel operator's command passes, and a formatted,
        // reordering title is answered plain. Then a host serving the ingest
        // answers a POST while 200 clients hold half-sent request heads.
        private static void SlowAndImpostor()
        {
            using (var server = new IrcServer())
            using (var boss = new IrcViewer(server.PlainPort, "boss", "#live")) {
                var settings = new Dictionary<string, object> { { "irc_nick", "mirovanbot" },
                                                                { "moderators", new[] { "mod1" } } };
                using (var rig = new HostRig("irc://127.0.0.1:" + server.PlainPort + "/#live", settings, null, OpenRules)) {
                    Process host = rig.Start();
                    try {
                        Eventually.Until(() => rig.Logged("Chat: joined #live.") == 1 || host.HasExited, "joined", 60);
                        using (var fake = new IrcViewer(server.PlainPort, "live", "#live"))
                        using (var mod = new IrcViewer(server.PlainPort, "mod1", "#live")) {
                            fake.Say("点歌 \u000304晴天\u202e");
                            Eventually.Until(() => fake.HasHeard("@live √ live 点歌《晴天》，马上播放"), "a plain answer");
                            fake.Say("点歌 夜航");
                            Eventually.Until(() => fake.HasHeard("@live √ live 点歌《夜航》，排第 1 位"), "queued");
                            fake.Say("暂停点歌");
                            mod.Say("清空歌单");
                            Eventually.Until(() => rig.Logged("Command by live refused") == 1 &&
                                                       rig.Logged("Command by mod1 refused") == 1,
                                             "the impostors are refused");
                            boss.Say("清空歌单");
                            Eventually.Until(() => fake.HasHeard("@boss 歌单已清空（1 首）"), "the channel operator clears");
                        }
                    } finally {
                        HostRig.Kill(host);
                    }
                }
            }
            int port = Eventually.FreePort();
            var ingest = new Dictionary<string, object> { { "ingest_enabled", true }, { "ingest_port", port },
                                                          { "ingest_token", IngestTests.Token } };
            using (var rig = new HostRig("slow", ingest, null, OpenRules)) {
                Process host = StartListening(rig, port);
                var slow = new List<System.Net.Sockets.Socket>();
                try {
                    byte[] start = System.Text.Encoding.ASCII.GetBytes("POST /chat HTTP/1.1\r\n");
                    for (int i = 0; i < 200; ++i) {
                        var s = new System.Net.Sockets.Socket(System.Net.Sockets.AddressFamily.InterNetwork,
                                                              System.Net.Sockets.SocketType.Stream,
                                                              System.Net.Sockets.ProtocolType.Tcp);
                        s.Connect(System.Net.IPAddress.Loopback, port);
                        s.Send(start, 0, 1 + i % start.Length, System.Net.Sockets.SocketFlags.None);
                        slow.Add(s);
                    }
                    int status;
                    string answer = IngestTests.Curl("--max-time 20 -H \"X-Mirovan-Token: " + IngestTests.Token +
                                                         "\" --data-binary \"{\\\"user\\\": \\\"阿杰\\\", " +
                                                         "\\\"message\\\": \\\"点歌 夜航\\\"}\" http://127.0.0.1:" + port + "/chat",
                                                     out status);
                    Check.Equal(200, status, "a POST among 200 slow clients: " + answer);
                    Check.Contains("\"accepted\":true", answer, "accepted and kept");
                } finally {
                    foreach (var s in slow) {
                        s.Close();
                    }
                    HostRig.Kill(host);
                }
            }
        }

        private static Process StartListening(HostRig rig, int port)
        {
            Process host = rig.Start();
            Eventually.Until(() => CrashTests.Accepts(port) || host.HasExited, "the host's ingest listens", 60);
            Check.True(!host.HasExited, "the host runs: " + rig.LogText());
            return host;
        }

        // A server with its own certificate: refused while nothing trusts it,
        // joined once the settings file names it.
        private static void Tls()
        {
            using (var server = new IrcServer()) {
                string room = "ircs://127.0.0.1:" + server.TlsPort + "/#tls";
                var settings = new Dictionary<string, object> { { "irc_nick", "mirovanbot" } };
                using (var rig = new HostRig(room, settings, null, OpenRules)) {
                    Process host = rig.Start();
                    try {
                        Eventually.Until(() => rig.Logged("Chat: the connection to") >= 1 || host.HasExited,
                                         "the first attempt ends", 60);
                        Check.True(!host.HasExited, "the host runs: " + rig.LogText());
                        Check.True(rig.Logged("is not trusted") >= 1, "the untrusted certificate is refused: " +
                                                                          rig.LogText());
                        Check.Equal(0, rig.Logged("Chat: registered"), "no log-in over an untrusted connection");
                        Check.Equal(0, rig.Logged("type initializer"), "the runtime's TLS works: " + rig.LogText());
                    } finally {
                        HostRig.Kill(host);
                    }
                }
                settings["irc_trusted_certificate"] = server.CertificatePath;
                using (var rig = new HostRig(room, settings, null, OpenRules))
                using (var ann = new IrcViewer(server.PlainPort, "ann", "#tls")) {
                    Process host = rig.Start();
                    try {
                        Eventually.Until(() => rig.Logged("Chat: joined #tls.") == 1 || host.HasExited,
                                         "joined over TLS", 60);
                        Check.True(!host.HasExited, "the host runs: " + rig.LogText());
                        ann.Say("点歌 夜航");
                        Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《夜航》，马上播放"),
                                         "a request answered over TLS: " + rig.LogText());
                    } finally {
                        HostRig.Kill(host);
                    }
                }
            }
        }
    }
}
