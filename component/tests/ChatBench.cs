// The chat's two figures, run by scripts/bench-chat (not by ctest: times are
// measured here, never asserted in tests):
//  - chat lines decided per second by one engine on one thread, with 450
//    requests waiting (the queue holds 500);
//  - the time from a viewer's PRIVMSG to the new line leaving the worker,
//    through a real ngircd, the IRC client, the engine and the state file.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Linq;
using System.Threading;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class ChatBench
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(new KeyValuePair<string, Action>("bench: chat lines decided per second", Decided));
            cases.Add(new KeyValuePair<string, Action>("bench: PRIVMSG to line latency", Latency));
        }

        private static void Decided()
        {
            var songs = Enumerable.Range(0, 3000).Select(i => new Song("歌" + i, "歌手" + (i % 50), 36000, null)).ToList();
            var catalogue = new SongCatalogue(songs);
            RequestRules rules = Fixtures.Open();
            rules.Price = 1;
            rules.WaitingPerViewer = 3;
            rules.Cooldown = CooldownMode.PerViewer;
            rules.CooldownSeconds = 1;
            var results = new List<double>();
            for (int run = 0; run < 5; ++run) {
                var engine = new SongRequestEngine(rules, catalogue, line => { });
                double t = 0;
                for (int i = 0; i <= 450; ++i) {
                    engine.Handle(new ChatMessage(t += 0.001, "v" + i, "点歌 歌" + i, 1, false));
                }
                Check.Equal(450, engine.Queue.Count, "450 waiting");
                // The chat of a busy room: talk, requests of waiting songs,
                // unknown songs, questions, and paid new requests each
                // cancelled later by its viewer, so that about 450 wait.
                var lines = new List<ChatMessage>();
                var random = new Random(run);
                var requesters = new Queue<string>();
                for (int i = 0; i < 200000; ++i) {
                    string user = "w" + random.Next(5000);
                    int kind = random.Next(10);
                    if (kind == 8) {
                        requesters.Enqueue(user);
                    } else if (kind == 9 && requesters.Count > 0) {
                        user = requesters.Dequeue();
                    }
                    string text = kind < 4   ? "主播唱得真好 " + i
                                  : kind < 6 ? "点歌 歌" + random.Next(450)
                                  : kind < 7 ? "点歌 不存在的歌" + i
                                  : kind < 8 ? "我的点歌"
                                  : kind < 9 ? "点歌 歌" + (1000 + random.Next(2000))
                                             : "取消点歌";
                    lines.Add(new ChatMessage(t += 0.0001, user, text, kind == 8 ? 1 : 0, false));
                }
                var clock = Stopwatch.StartNew();
                foreach (ChatMessage m in lines) {
                    engine.Handle(m);
                }
                clock.Stop();
                results.Add(lines.Count / clock.Elapsed.TotalSeconds);
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "run {0}: {1:N0} lines/s, {2} waiting after",
                                                run, lines.Count / clock.Elapsed.TotalSeconds, engine.Queue.Count));
            }
            results.Sort();
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                            "chat lines decided per second, 450 waiting (median of 5): {0:N0}",
                                            results[2]));
        }

        // From the moment the PRIVMSG reaches the channel (a listening viewer
        // gets it as the component does) to the line leaving the worker; and
        // from the viewer's send, through the server.
        private static void Latency()
        {
            const int Viewers = 40;
            const int Samples = 600;
            using (var server = new IrcServer()) {
                var clock = Stopwatch.StartNew();
                var sentAt = new Dictionary<string, long>();
                var arrivedAt = new Dictionary<string, long>();
                var fromArrival = new List<double>();
                var fromSend = new List<double>();
                var shownAt = new Dictionary<string, long>();
                // Under the lock: a sample is done when its line was sent,
                // arrived and shown, in whatever order the threads saw them.
                Action<string> complete = key => {
                    long sent, arrived, shown;
                    if (sentAt.TryGetValue(key, out sent) && arrivedAt.TryGetValue(key, out arrived) &&
                        shownAt.TryGetValue(key, out shown)) {
                        fromSend.Add(Milliseconds(shown - sent));
                        fromArrival.Add(Milliseconds(shown - arrived));
                        sentAt.Remove(key);
                    }
                };
                Action<string> onLine = line => {
                    long now = clock.ElapsedTicks;
                    string key = KeyIn(line, "没有《");
                    if (key == null) {
                        return;
                    }
                    lock (sentAt) {
                        if (!shownAt.ContainsKey(key)) {
                            shownAt[key] = now;
                            complete(key);
                        }
                    }
                };
                using (var room = new LiveRoom("irc://127.0.0.1:" + server.PlainPort + "/#room",
                                               new Dictionary<string, object> { { "irc_nick", "mirovanbot" },
                                                                                { "replies", false } },
                                               null, null, line => onLine(line)))
                using (var listener = new IrcViewer(server.PlainPort, "listener", "#room")) {
                    listener.OnMessage = text => {
                        long now = clock.ElapsedTicks;
                        string key = text.StartsWith("点歌 ", StringComparison.Ordinal) ? text.Substring(3) : null;
                        if (key != null) {
                            lock (sentAt) {
                                arrivedAt[key] = now;
                                complete(key);
                            }
                        }
                    };
                    Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "joined");
                    var viewers = Enumerable.Range(0, Viewers)
                                      .Select(i => new IrcViewer(server.PlainPort, "lat" + i, "#room"))
                                      .ToList();
                    try {
                        // One line at a time, so that each one's time is its own.
                        for (int i = 0; i < Samples; ++i) {
                            string key = "测" + i.ToString(CultureInfo.InvariantCulture);
                            int before;
                            lock (sentAt) {
                                before = fromSend.Count;
                                sentAt[key] = clock.ElapsedTicks;
                            }
                            viewers[i % Viewers].Say("点歌 " + key);
                            Eventually.Until(() => {
                                lock (sentAt) {
                                    return fromSend.Count > before;
                                }
                            }, "the line of request " + i, 30);
                        }
                    } finally {
                        foreach (IrcViewer v in viewers) {
                            v.Dispose();
                        }
                    }
                }
                Console.WriteLine(Quantiles("PRIVMSG arrived to line sent", fromArrival));
                Console.WriteLine(Quantiles("viewer's PRIVMSG sent to line sent (through ngircd)", fromSend));
            }
        }

        private static string KeyIn(string line, string marker)
        {
            int start = line.IndexOf(marker, StringComparison.Ordinal);
            if (start < 0) {
                return null;
            }
            start += marker.Length;
            int end = line.IndexOf('》', start);
            return end < 0 ? null : line.Substring(start, end - start);
        }

        private static double Milliseconds(long ticks)
        {
            return ticks * 1000.0 / Stopwatch.Frequency;
        }

        private static string Quantiles(string what, List<double> ms)
        {
            ms.Sort();
            Func<double, double> q = f => ms[Math.Min(ms.Count - 1, (int)(f * ms.Count))];
            return string.Format(CultureInfo.InvariantCulture, "{0}, {1} samples: p50 {2:0.00} ms, p99 {3:0.00} ms, " +
                                                                   "max {4:0.00} ms",
                                 what, ms.Count, q(0.5), q(0.99), ms[ms.Count - 1]);
        }
    }
}
