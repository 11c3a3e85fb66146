// The local ingest endpoint: its rules as a table, and the real endpoint
// driven by curl.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.NetworkInformation;
using System.Net.Sockets;
using System.Text;
using MirovanMusicBLL.Ingest;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Tests
{
    public static class IngestTests
    {
        public const string Token = "test-token-0123456789abcdef";

        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("which requests pass", Decisions));
            cases.Add(Case("message lines", Messages));
            cases.Add(Case("requests and streams with curl", WithCurl));
            cases.Add(Case("no token, a wrong token, wrong requests, 10 MB", Refusals));
            cases.Add(Case("loopback only", LoopbackOnly));
            cases.Add(Case("slow clients hold no slot; a head has a deadline", SlowClients));
            cases.Add(Case("one engine per room, whatever the sources start", OneEnginePerRoom));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("ingest: " + name, a);
        }

        private static void Decisions()
        {
            string ok = "Authorization: Bearer " + Token;
            // request lines and headers, status
            var table = new[] {
                new { Head = new[] { "POST /chat HTTP/1.1", ok, "Content-Length: 10" }, Status = 200 },
                new { Head = new[] { "POST /chat?x=1 HTTP/1.1", "X-Mirovan-Token: " + Token, "Transfer-Encoding: chunked" },
                      Status = 200 },
                new { Head = new[] { "POST /chat HTTP/1.1", "Content-Length: 10" }, Status = 401 },
                new { Head = new[] { "POST /chat HTTP/1.1", "Authorization: Bearer " + Token + "x", "Content-Length: 1" },
                      Status = 401 },
                new { Head = new[] { "POST /chat HTTP/1.1", "Authorization: Basic " + Token, "Content-Length: 1" },
                      Status = 401 },
                new { Head = new[] { "POST /chat HTTP/1.1", "Authorization: Bearer " + Token.Substring(1), "Content-Length: 1" },
                      Status = 401 },
                new { Head = new[] { "POST /chat HTTP/1.1", "Authorization: Bearer " + Token.Substring(0, Token.Length - 1),
                                     "Content-Length: 1" },
                      Status = 401 },
                new { Head = new[] { "GET /chat HTTP/1.1", ok }, Status = 405 },
                new { Head = new[] { "POST /other HTTP/1.1", ok, "Content-Length: 1" }, Status = 404 },
                new { Head = new[] { "POST /chat HTTP/1.1", ok }, Status = 411 },
                new { Head = new[] { "POST /chat HTTP/1.1", ok, "Content-Length: 10485760" }, Status = 413 },
                new { Head = new[] { "POST /chat HTTP/1.1", ok, "Content-Length: 1048577" }, Status = 413 },
                new { Head = new[] { "POST /chat HTTP/1.1", ok, "Content-Length: 1048576" }, Status = 200 },
            };
            foreach (var row in table) {
                string error;
                IngestHead head = IngestRequest.ParseHead(row.Head, out error);
                Check.True(head != null, "head parses: " + string.Join(" / ", row.Head) + " " + error);
                Check.Equal(row.Status, IngestRequest.Decide(head, Token).Status, string.Join(" / ", row.Head));
            }
            var bad = new[] {
                new[] { "POST /chat" }, new[] { "POST /chat HTTP/2" }, new[] { "POST  /chat HTTP/1.1" },
                new[] { "POST /chat HTTP/1.1", "no colon" }, new[] { "POST /chat HTTP/1.1", ": empty name" },
                new[] { "POST /chat HTTP/1.1", "Content-Length: -1" }, new[] { "POST /chat HTTP/1.1", "Content-Length: 1x" },
                new[] { "POST /chat HTTP/1.1", "Content-Length: 1", "content-length: 2" },
                new[] { "POST /chat HTTP/1.1", "Transfer-Encoding: gzip" },
                new[] { "POST /chat HTTP/1.1", "Transfer-Encoding: chunked", "Content-Length: 5" },
            };
            foreach (string[] head in bad) {
                string error;
                Check.True(IngestRequest.ParseHead(head, out error) == null && error != null,
                           "refused head: " + string.Join(" / ", head));
            }
            Check.Equal(401, IngestRequest.Decide(IngestRequest.ParseHead(new[] { "POST /chat HTTP/1.1",
                                                                                  "Authorization: Bearer x",
                                                                                  "Content-Length: 1" }, out string _),
                                                  "").Status,
                        "an empty token lets nothing pass");
        }

        private static void Messages()
        {
            var good = new[] {
                new { Json = "{\"user\": \"阿杰\", \"message\": \"点歌 夜航\", \"gift\": 5}", User = "阿杰", Text = "点歌 夜航", Gift = 5, Host = false },
                new { Json = "{\"user\": \" a \", \"message\": null, \"host\": true}", User = "a", Text = "", Gift = 0, Host = true },
                new { Json = "{\"user\": \"a\", \"gift\": null, \"host\": 1, \"extra\": [1]}", User = "a", Text = "", Gift = 0, Host = false },
            };
            foreach (var row in good) {
                string error;
                Chat.ChatLine l = IngestRequest.ParseMessage(row.Json, out error);
                Check.True(l != null, "parses: " + row.Json + " " + error);
                Check.Equal(row.User, l.User, "user of " + row.Json);
                Check.Equal(row.Text, l.Text, "message of " + row.Json);
                Check.Equal(row.Gift, l.Gift, "gift of " + row.Json);
                Check.Equal(row.Host, l.FromHost, "host of " + row.Json);
            }
            foreach (string json in new[] { "", "[]", "\"x\"", "{", "{\"message\": \"x\"}", "{\"user\": \"\"}",
                                            "{\"user\": 5}", "{\"user\": \"a\", \"message\": 5}",
                                            "{\"user\": \"a\", \"gift\": -1}", "{\"user\": \"a\", \"gift\": 1.5}",
                                            "{\"user\": \"a\", \"gift\": 99999999999}", "{\"user\": \"a\", \"gift\": \"5\"}",
                                            "{\"user\": \"\\u202e\\u0002\\u00034\"}" }) {
                string error;
                Check.True(IngestRequest.ParseMessage(json, out error) == null && error != null, "refused: " + json);
            }
        }

        private static object Settings(int port = 0)
        {
            return new Dictionary<string, object> { { "ingest_enabled", true }, { "ingest_port", port },
                                                    { "ingest_token", Token } };
        }

        // Runs curl with `args`; the body it printed and the HTTP status.
        public static string Curl(string args, out int status, string stdin = null)
        {
            var info = new ProcessStartInfo("curl", "-sS --max-time 60 -w \"\\n%{http_code}\" " + args) {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
                RedirectStandardInput = stdin != null,
                StandardOutputEncoding = Encoding.UTF8,
            };
            using (Process p = Process.Start(info)) {
                if (stdin != null) {
                    var bytes = Encoding.UTF8.GetBytes(stdin);
                    p.StandardInput.BaseStream.Write(bytes, 0, bytes.Length);
                    p.StandardInput.Close();
                }
                string output = p.StandardOutput.ReadToEnd();
                string err = p.StandardError.ReadToEnd();
                p.WaitForExit();
                int cut = output.LastIndexOf('\n');
                status = int.Parse(output.Substring(cut + 1));
                if (p.ExitCode != 0 && status == 0) {
                    throw new CheckFailed("curl failed: " + err);
                }
                return output.Substring(0, cut);
            }
        }

        private static string Url(LiveRoom room)
        {
            return "http://127.0.0.1:" + room.Runner.IngestPort + "/chat";
        }

        private static List<JObject> Answers(string body)
        {
            return body.Split('\n').Where(l => l.Trim().Length > 0).Select(JObject.Parse).ToList();
        }

        private static void WithCurl()
        {
            using (var room = new LiveRoom("4242", Settings()))
            using (var dir = new TempFolder()) {
                Check.True(room.Runner.IngestPort > 0, "listening on a free port");
                int status;
                string one = Curl("-H \"Authorization: Bearer " + Token + "\" --data-binary \"{\\\"user\\\": \\\"阿杰\\\", " +
                                      "\\\"message\\\": \\\"点歌 夜航\\\"}\" " + Url(room),
                                  out status);
                Check.Equal(200, status, "one message: " + one);
                Check.Equal(1, Answers(one).Count, "one answer: " + one);
                JObject a = Answers(one).Single();
                Check.Equal("Accepted", (string)a["result"], "accepted: " + one);
                Check.Equal(0, (int)a["place"], "plays at once");
                Check.Equal(true, (bool)a["saved"], "kept in the state file before the answer");
                Check.Equal("@阿杰 √ 阿杰 点歌《夜航》，马上播放", (string)a["reply"], "the reply");
                Eventually.Until(() => room.Line().Contains("《夜航》· 阿杰点播"), "the line shows it");

                string file = Path.Combine(dir.Path, "stream.jsonl");
                File.WriteAllText(file, "{\"user\": \"小鱼\", \"message\": \"点歌 晴天\", \"gift\": 3}\n\n" +
                                            "not json\n{\"user\": \"老王\", \"message\": \"主播好\"}\n" +
                                            "{\"user\": \"老王\", \"message\": \"点歌 晴天\"}\n");
                var lines = Answers(Curl("-H \"X-Mirovan-Token: " + Token + "\" --data-binary @" + file + " " + Url(room),
                                         out status));
                Check.Equal(200, status, "a stream");
                Check.Equal("1:Accepted|3:not a JSON object|4:-|5:AlreadyListed",
                            string.Join("|", lines.Select(l => (int)l["line"] + ":" +
                                                               ((string)l["result"] ?? (string)l["error"] ?? "-"))),
                            "one answer a message line, by line number");
                // Chunked: the answer to each line comes as it is decided.
                var chunked = Answers(Curl("-H \"X-Mirovan-Token: " + Token + "\" -H \"Transfer-Encoding: chunked\" " +
                                               "--data-binary @- " + Url(room),
                                           out status, "{\"user\": \"c\", \"message\": \"点歌 海边的风\"}\n" +
                                                           "{\"user\": \"d\", \"message\": \"取消点歌\"}\n"));
                Check.Equal("Accepted,", string.Join(",", chunked.Select(l => (string)l["result"])), "a chunked stream");
                Check.Equal("@d d 没有在排队的歌", (string)chunked[1]["reply"], "a command's reply");
                Check.Equal(3, room.Engine(e => e.GiftValueOf("小鱼")), "the gift of the stream");
                Check.Equal("晴天,海边的风", room.Queue(), "the queue");
            }
        }

        private static void Refusals()
        {
            using (var room = new LiveRoom("4242", Settings()))
            using (var dir = new TempFolder()) {
                string data = "--data-binary \"{\\\"user\\\": \\\"x\\\", \\\"message\\\": \\\"点歌 晴天\\\"}\" ";
                int status;
                Curl(data + Url(room), out status);
                Check.Equal(401, status, "no token");
                string body = Curl("-H \"Authorization: Bearer wrong-token-0123456789\" " + data + Url(room), out status);
                Check.Equal(401, status, "a wrong token");
                Check.Contains("wrong token", body, "says why");
                Curl("-H \"X-Mirovan-Token: " + Token + "\" " + Url(room), out status);
                Check.Equal(405, status, "GET");
                Curl("-H \"X-Mirovan-Token: " + Token + "\" " + data + "http://127.0.0.1:" + room.Runner.IngestPort + "/x",
                     out status);
                Check.Equal(404, status, "another path");
                Check.Equal("", room.Queue(), "nothing refused reached the queue");

                string big = Path.Combine(dir.Path, "big.json");
                using (var f = new FileStream(big, FileMode.Create)) {
                    byte[] start = Encoding.UTF8.GetBytes("{\"user\": \"x\", \"message\": \"点歌 ");
                    f.Write(start, 0, start.Length);
                    f.SetLength(10 * 1024 * 1024);
                }
                int before = room.LogText().Length;
                body = Curl("-H \"X-Mirovan-Token: " + Token + "\" --data-binary @" + big + " " + Url(room), out status);
                Check.Equal(413, status, "a 10 MB request: " + body);
                Eventually.Until(() => room.Logged("Ingest: refused a request (413") == 1, "one log line");
                Check.True(room.LogText().Length - before < 200, "a short one");

                // A stream line over the limit is skipped, the next one served.
                string stream = "{\"user\": \"x\", \"message\": \"点歌 " + new string('长', 3000) + "\"}\n" +
                                "{\"user\": \"x\", \"message\": \"点歌 晴天\"}\n";
                var answers = Answers(Curl("-H \"X-Mirovan-Token: " + Token + "\" --data-binary @- " + Url(room),
                                           out status, stream));
                Check.Equal("longer than 4096 bytes|Accepted",
                            string.Join("|", answers.Select(l => (string)l["error"] ?? (string)l["result"])),
                            "an over-long line");
                Check.NotContains(Token, room.LogText(), "the token never reaches the log");
            }
        }

        private static void LoopbackOnly()
        {
            Action<Chat.ChatLine, Action<Receipt>> post = (l, done) => { };
            Check.True(ChatTests.Throws(() => new IngestServer(IPAddress.Any, 0, Token, post, null)), "any address");
            Check.True(ChatTests.Throws(() => new IngestServer(IPAddress.Parse("10.1.2.3"), 0, Token, post, null)),
                       "another address");
            Check.True(ChatTests.Throws(() => new IngestServer(IPAddress.Loopback, 0, "short", post, null)),
                       "a short token");
            using (var room = new LiveRoom("4242", Settings())) {
                int port = room.Runner.IngestPort;
                IEnumerable<IPAddress> others = NetworkInterface.GetAllNetworkInterfaces()
                    .SelectMany(n => n.GetIPProperties().UnicastAddresses)
                    .Select(u => u.Address)
                    .Where(a => a.AddressFamily == AddressFamily.InterNetwork && !IPAddress.IsLoopback(a));
                foreach (IPAddress other in others) {
                    int status;
                    try {
                        Curl("-H \"X-Mirovan-Token: " + Token + "\" --data-binary \"{}\" http://" + other + ":" + port +
                                 "/chat",
                             out status);
                    } catch (CheckFailed) {
                        status = -1;
                    }
                    Check.Equal(-1, status, "curl reaches nothing on " + other);
                }
            }
        }

        // 200 clients that send the start of a request head (and 100 that
        // connect and send nothing): a POST sent meanwhile is served, the
        // clients from one address that wait are bounded (the oldest give
        // way), and a head that does not end within the deadline is answered
        // 408 and closed.
        private static void SlowClients()
        {
            using (var room = new LiveRoom("4242", Settings())) {
                int port = room.Runner.IngestPort;
                var slow = new List<Socket>();
                try {
                    byte[] start = Encoding.ASCII.GetBytes("POST /chat HTTP/1.1\r\nHost: x\r\n");
                    for (int i = 0; i < 300; ++i) {
                        var s = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
                        s.Connect(IPAddress.Loopback, port);
                        if (i < 200) {
                            s.Send(start, 0, 1 + i % start.Length, SocketFlags.None);
                        }
                        slow.Add(s);
                    }
                    int status;
                    string answer = Curl("--max-time 20 -H \"X-Mirovan-Token: " + Token + "\" --data-binary " +
                                             "\"{\\\"user\\\": \\\"阿杰\\\", \\\"message\\\": \\\"点歌 夜航\\\"}\" " + Url(room),
                                         out status);
                    Check.Equal(200, status, "the POST among slow clients: " + answer);
                    Check.Equal("Accepted", (string)Answers(answer).Single()["result"], "decided: " + answer);
                    // One address may keep only so many heads waiting: the
                    // oldest gave way, the newest still wait.
                    Func<int> open = () => slow.Count(s => !(s.Poll(0, SelectMode.SelectRead) && s.Available == 0));
                    Eventually.Until(() => open() <= IngestServer.MaxWaitingHeadsPerAddress,
                                     "at most " + IngestServer.MaxWaitingHeadsPerAddress + " wait from one address");
                    Check.True(open() >= IngestServer.MaxWaitingHeadsPerAddress - 2, open() + " still wait");
                    Check.True(slow.Skip(slow.Count - 100).All(s => !(s.Poll(0, SelectMode.SelectRead) && s.Available == 0)),
                               "the newest are still connected");
                    // A head that trickles on is cut at the deadline.
                    Socket trickle = slow[199];
                    var clock = Stopwatch.StartNew();
                    byte[] reply = new byte[512];
                    int got = 0;
                    trickle.ReceiveTimeout = 200;
                    bool closed = false;
                    while (got == 0 && !closed && clock.Elapsed < TimeSpan.FromSeconds(30)) {
                        try {
                            trickle.Send(new[] { (byte)'X' });
                            got = trickle.Receive(reply);
                            closed = got == 0;
                        } catch (SocketException e) {
                            closed = e.SocketErrorCode != SocketError.TimedOut && e.SocketErrorCode != SocketError.WouldBlock;
                        }
                    }
                    string text = Encoding.ASCII.GetString(reply, 0, got);
                    Check.True(text.StartsWith("HTTP/1.1 408 ", StringComparison.Ordinal), "408 at the deadline: " + text);
                    Check.True(room.Logged("dropped before its request (too many waiting from one address)") == 1,
                                     "the drops are logged, once in a while: " + room.LogText());
                } finally {
                    foreach (Socket s in slow) {
                        s.Close();
                    }
                }
            }
        }

        private static void OneEnginePerRoom()
        {
            using (var home = new TempFolder()) {
                Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", Path.Combine(home.Path, "config"));
                Environment.SetEnvironmentVariable("XDG_DATA_HOME", Path.Combine(home.Path, "data"));
                Directory.CreateDirectory(LocalSettings.ConfigFolder());
                File.WriteAllText(LocalSettings.DefaultPath(), Newtonsoft.Json.JsonConvert.SerializeObject(Settings()));
                var shown = new List<string>();
                var logged = new List<string>();
                var service = new SongRequestService(l => { lock (shown) { shown.Add(l); } },
                                                     l => { lock (logged) { logged.Add(l); } });
                Func<string, int> logCount = part => {
                    lock (logged) {
                        return logged.Count(l => l.Contains(part));
                    }
                };
                Func<string, ComponentSettings> source = room => new ComponentSettings {
                    RoomId = room, OrderPrice = 0, ColdMode = 0, LimitMode = 0, FreePlayMode = 0 };
                try {
                    service.Start(source("4242"), LiveRoom.DataFolder());
                    RoomRunner first = service.Runner;
                    Check.True(first != null, "the room runs");
                    int status;
                    string url = "http://127.0.0.1:" + first.IngestPort + "/chat";
                    string auth = "-H \"X-Mirovan-Token: " + Token + "\" ";
                    Curl(auth + "--data-binary \"{\\\"user\\\": \\\"a\\\", \\\"message\\\": \\\"点歌 晴天\\\"}\" " + url, out status);
                    Curl(auth + "--data-binary \"{\\\"user\\\": \\\"b\\\", \\\"message\\\": \\\"点歌 夜航\\\"}\" " + url, out status);

                    // A second source of the same room, with a price.
                    ComponentSettings priced = source(" 4242 ");
                    priced.OrderPrice = 5;
                    service.Start(priced, LiveRoom.DataFolder());
                    Check.True(ReferenceEquals(first, service.Runner), "the same room keeps its engine");
                    Check.Equal(1, logCount("keep running"), "said in the log");
                    var answer = Answers(Curl(auth + "--data-binary \"{\\\"user\\\": \\\"c\\\", \\\"message\\\": \\\"点歌 海边的风\\\"}\" " +
                                                  url, out status)).Single();
                    Check.Equal("NeedsGift", (string)answer["result"], "the second start's settings apply");

                    // A source of another room: refused, said once, noted on the line.
                    service.Start(source("9999"), LiveRoom.DataFolder());
                    service.Start(source("9999"), LiveRoom.DataFolder());
                    Check.True(ReferenceEquals(first, service.Runner), "another room does not replace the running one");
                    Check.Equal(1, logCount("A source asks for room 9999 while room 4242 is served"), "one log line");
                    Eventually.Until(() => {
                        lock (shown) {
                            return shown.Count > 0 && shown[shown.Count - 1].EndsWith("（另一来源的房间 9999 未接入）",
                                                                                        StringComparison.Ordinal);
                        }
                    }, "the line carries the note");
                    Check.Equal("夜航", string.Join(",", EngineOf(first, e => e.Queue.Entries.Select(q => q.Song.Title).ToList())),
                                "the queue is the first start's");

                    service.Stop();
                    service.Start(source("9999"), LiveRoom.DataFolder());
                    Check.Equal("9999", service.Runner.Address.Key, "after stop, the next start serves its room");

                    // The settings file changed what the room started with
                    // (the form saved another ingest token): the same room
                    // starts again, with the new token; a change the running
                    // room takes (the volume) keeps it.
                    RoomRunner before = service.Runner;
                    var volume = (Dictionary<string, object>)Settings();
                    volume["volume"] = 40;
                    File.WriteAllText(LocalSettings.DefaultPath(), Newtonsoft.Json.JsonConvert.SerializeObject(volume));
                    service.Start(source("9999"), LiveRoom.DataFolder());
                    Check.True(ReferenceEquals(before, service.Runner), "the volume keeps the room running");
                    var token = (Dictionary<string, object>)Settings();
                    token["ingest_token"] = Token + "-new";
                    File.WriteAllText(LocalSettings.DefaultPath(), Newtonsoft.Json.JsonConvert.SerializeObject(token));
                    service.Start(source("9999"), LiveRoom.DataFolder());
                    Check.True(!ReferenceEquals(before, service.Runner), "the room started again");
                    Check.Equal(1, logCount("start again: the settings file changed"), "said in the log");
                    string newUrl = "http://127.0.0.1:" + service.Runner.IngestPort + "/chat";
                    Curl("-H \"X-Mirovan-Token: " + Token + "-new\" --data-binary \"{\\\"user\\\": \\\"d\\\", " +
                             "\\\"message\\\": \\\"点歌 晴天\\\"}\" " + newUrl,
                         out status);
                    Check.Equal(200, status, "the new token is taken");
                } finally {
                    service.Stop();
                }
            }
        }

        private static T EngineOf<T>(RoomRunner runner, Func<SongRequestEngine, T> read)
        {
            T value = default(T);
            var done = new System.Threading.ManualResetEventSlim();
            runner.Worker.Post(e => {
                value = read(e);
                done.Set();
            });
            Check.True(done.Wait(TimeSpan.FromSeconds(10)), "the worker answers");
            return value;
        }
    }
}
