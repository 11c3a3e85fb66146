// A room that plays for real, for the player's tests: a music library in a
// folder of its own, the real player (mpv, no sound card: null or file
// output), and the song-request worker, with its log, its lines and its
// chat replies kept for the checks.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Player;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public sealed class PlayerRig : IDisposable
    {
        public static readonly TimeSpan Deadline = TimeSpan.FromSeconds(30);

        private readonly List<string> log = new List<string>();
        private readonly List<string> lines = new List<string>();
        private readonly List<string> replies = new List<string>();
        private readonly Dictionary<string, string> views = new Dictionary<string, string>();
        private RequestWorker worker;

        public PlayerRig(params string[] extraPlayerArguments)
        {
            Music = new MusicFolder("player-music");
            var options = new MpvOptions { PingInterval = TimeSpan.FromMilliseconds(200),
                                           AnswerTimeout = TimeSpan.FromSeconds(1) };
            foreach (string a in extraPlayerArguments.Length > 0 ? extraPlayerArguments : new[] { "--ao=null" }) {
                options.ExtraArguments.Add(a);
            }
            Playback = new MpvPlayback(options, Log);
        }

        public MusicFolder Music { get; private set; }
        public MusicLibrary Library { get; private set; }
        public MpvPlayback Playback { get; private set; }

        // Called with each new line and the player's position at that moment.
        public Action<string> OnLine { get; set; }

        public string Song(string file, double seconds, string title, int hertz = 440)
        {
            return AudioFixtures.Tone(Music.File(file), seconds, title, "测试", hertz);
        }

        // Indexes the folder, starts the player and the worker.
        public void Start(RequestRules rules = null)
        {
            Library = new MusicLibrary(new[] { Music.Path }, null, Log);
            Library.Open();
            Playback.Start();
            worker = new RequestWorker(rules ?? Fixtures.Open(), Library, Playback, new List<ChatMessage>(), 1,
                                       line => {
                                           lock (lines) {
                                               lines.Add(line);
                                           }
                                           if (OnLine != null) {
                                               OnLine(line);
                                           }
                                       },
                                       Log);
            worker.ViewSink = (view, text) => {
                lock (views) {
                    views[view] = text;
                }
            };
            worker.ReplySink = text => {
                lock (replies) {
                    replies.Add(text);
                }
            };
            worker.Start();
        }

        public void Say(string user, string text, bool host = false)
        {
            worker.Post(new ChatLine(user, text, 0, host), null);
        }

        public string Log()
        {
            lock (log) {
                return string.Join("\n", log);
            }
        }

        public string Replies()
        {
            lock (replies) {
                return string.Join("\n", replies);
            }
        }

        // The latest text of a view ("" before any).
        public string View(string name)
        {
            lock (views) {
                string text;
                return views.TryGetValue(name, out text) ? text : "";
            }
        }

        public string LastLine()
        {
            lock (lines) {
                return lines.Count == 0 ? "" : lines[lines.Count - 1];
            }
        }

        public bool Logged(string text)
        {
            return Wait.Until(() => Log().Contains(text), Deadline);
        }

        // The player's property now; null when it has none or no player runs.
        public string Property(string name)
        {
            try {
                object v = Playback.Player.Command(0, "get_property", name);
                return v == null ? null : v.ToString();
            } catch (Exception e) {
                if (!(e is IOException || e is TimeoutException || e is MpvCommandException)) {
                    throw;
                }
                return null;
            }
        }

        public double TimePos()
        {
            string p = Property("time-pos");
            double d;
            return p != null && double.TryParse(p, System.Globalization.NumberStyles.Float,
                                                System.Globalization.CultureInfo.InvariantCulture, out d)
                       ? d
                       : -1;
        }

        // The path the player has loaded, or null when it is idle.
        public string PlayingPath()
        {
            return Property("idle-active") == "True" ? null : Property("path");
        }

        public void Dispose()
        {
            try {
                if (worker != null) {
                    worker.Stop(TimeSpan.FromSeconds(5));
                }
                int pid = Playback.Player.ProcessId;
                Check.True(Playback.Stop(TimeSpan.FromSeconds(10)), "the player's supervisor stops");
                if (pid != 0) {
                    Check.True(Wait.Until(() => !ProcessAlive(pid), TimeSpan.FromSeconds(10)),
                               "the player process ends on stop");
                }
            } finally {
                Music.Dispose();
            }
        }

        public static bool ProcessAlive(int pid)
        {
            // A zombie still has its /proc entry; its state says it is dead.
            string stat = "/proc/" + pid + "/stat";
            try {
                string text = File.ReadAllText(stat);
                int close = text.LastIndexOf(')');
                return close > 0 && close + 2 < text.Length && text[close + 2] != 'Z' && text[close + 2] != 'X';
            } catch (IOException) {
                return false;
            } catch (UnauthorizedAccessException) {
                return true;
            }
        }

        private void Log(string line)
        {
            lock (log) {
                log.Add(line);
            }
        }
    }
}
