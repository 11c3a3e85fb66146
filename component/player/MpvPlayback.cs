// Plays the engine's songs with the real player: each Play loads the song's
// file, the player's events say when it started, where it is and how it
// ended. Load waits while no player runs (it is being started again), so
// the queue goes on once one is back; a song the player loses mid-way, or
// cannot play, ends with the reason.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Player
{
    public sealed class MpvPlayback : IPlayback, IMpvListener, IDisposable
    {
        // Beyond this, the last reported position is not carried forward.
        private const double MaxExtrapolationSeconds = 1;

        private readonly object sync = new object();
        private readonly Action<string> log;
        private readonly MpvPlayer player;
        private readonly Stopwatch clock = Stopwatch.StartNew();
        // Entries of the current player that ended, by playlist entry id.
        private readonly Dictionary<long, string> endedEntries = new Dictionary<long, string>();
        private readonly HashSet<long> startedEntries = new HashSet<long>();

        private Song song;
        private int play;  // counts Play calls, so a late load knows it is stale
        private bool loading;
        private int loadedGeneration;
        private long entryId;
        private bool ended;
        private string failure;
        private double position;
        private double positionAt;
        private bool paused;
        private int volume;

        public MpvPlayback(MpvOptions options, Action<string> log)
        {
            Action<string> sink = log ?? (l => { });
            this.log = line => sink(LogText.Sentence("Player: " + line));
            volume = options.Volume;
            player = new MpvPlayer(options, this, this.log);
        }

        public MpvPlayer Player
        {
            get { return player; }
        }

        // Called with the reason when no player could be started (the songs
        // wait for one), and with null once one is ready again. On the
        // player's thread.
        public Action<string> Trouble { get; set; }

        public void Start()
        {
            player.Start();
        }

        public bool Stop(TimeSpan timeout)
        {
            return player.Stop(timeout);
        }

        public void Dispose()
        {
            player.Dispose();
        }

        public void Play(Song s, double at)
        {
            int token;
            lock (sync) {
                song = s;
                token = ++play;
                loading = false;
                loadedGeneration = 0;
                entryId = 0;
                ended = false;
                failure = null;
                position = 0;
                positionAt = clock.Elapsed.TotalSeconds;
                paused = false;
                if (s.Path == null) {
                    Fail("it has no file");
                } else if (!File.Exists(s.Path)) {
                    Fail("its file is gone (" + s.Path + ")");
                }
            }
            Load(token);
        }

        public void Stop()
        {
            bool playing;
            lock (sync) {
                playing = song != null && !ended;
                song = null;
                ++play;
            }
            if (playing) {
                Send("stop");
            }
        }

        public void Pause(bool pause, double at)
        {
            Send("set_property", "pause", pause);
        }

        public void SetVolume(int percent)
        {
            volume = Math.Max(0, Math.Min(100, percent));
            // A player that is starting gets the volume once it is ready.
            if (player.IsReady) {
                Send("set_property", "volume", volume);
            }
        }

        public double Position(double now)
        {
            lock (sync) {
                if (song == null || entryId == 0 || !startedEntries.Contains(entryId)) {
                    return 0;
                }
                double since = paused ? 0 : clock.Elapsed.TotalSeconds - positionAt;
                return position + Math.Max(0, Math.Min(MaxExtrapolationSeconds, since));
            }
        }

        public bool HasEnded(double now, out double end, out string why)
        {
            int token = 0;
            lock (sync) {
                end = now;
                why = failure;
                if (song == null || ended) {
                    return true;
                }
                if (entryId == 0 && !loading) {
                    token = play;
                }
            }
            if (token != 0) {
                Load(token);
            }
            return false;
        }

        // Player events, on the player's threads.

        public void Ready(int generation)
        {
            Tell(null);
            int token = 0;
            lock (sync) {
                endedEntries.Clear();
                startedEntries.Clear();
                if (song != null && !ended && entryId == 0) {
                    token = play;
                }
            }
            Send("set_property", "volume", volume);
            if (token != 0) {
                Load(token);
            }
        }

        public void Unavailable(string why)
        {
            Tell(why);
        }

        public void Lost(int generation, string why)
        {
            lock (sync) {
                if (song != null && !ended && entryId != 0 && loadedGeneration == generation) {
                    Fail("the player stopped (" + why + ")");
                }
            }
        }

        public void Event(int generation, JObject e)
        {
            string name = (string)e["event"];
            lock (sync) {
                if (generation != player.Generation && player.Generation != 0) {
                    return;
                }
                switch (name) {
                    case "start-file":
                        startedEntries.Add(IdOf(e));
                        if (IdOf(e) == entryId) {
                            position = 0;
                            positionAt = clock.Elapsed.TotalSeconds;
                        }
                        break;
                    case "end-file":
                        long id = IdOf(e);
                        string reason = (string)e["reason"] ?? "unknown";
                        string error = (string)e["file_error"];
                        endedEntries[id] = reason == "eof" ? null : reason + (error != null ? ": " + error : "");
                        if (id == entryId && loadedGeneration == generation) {
                            TakeEnd(id);
                        }
                        break;
                    case "property-change":
                        OnProperty(e);
                        break;
                }
            }
        }

        private void OnProperty(JObject e)
        {
            JToken data = e["data"];
            switch ((string)e["name"]) {
                case "time-pos":
                    if (data != null && (data.Type == JTokenType.Float || data.Type == JTokenType.Integer) &&
                        entryId != 0 && startedEntries.Contains(entryId)) {
                        position = (double)data;
                        positionAt = clock.Elapsed.TotalSeconds;
                    }
                    break;
                case "pause":
                    if (data != null && data.Type == JTokenType.Boolean) {
                        if (!paused) {
                            position = Position(0);
                        }
                        paused = (bool)data;
                        positionAt = clock.Elapsed.TotalSeconds;
                    }
                    break;
            }
        }

        // Loads the song of Play number `token` when a player runs; else it
        // waits for Ready.
        private void Load(int token)
        {
            string path;
            int generation = player.Generation;
            lock (sync) {
                if (token != play || song == null || ended || loading || entryId != 0 || !player.IsReady) {
                    return;
                }
                loading = true;
                path = song.Path;
            }
            long id = 0;
            string refused = null;
            try {
                JToken data = player.Command(generation, "loadfile", path, "replace");
                JToken entry = data == null ? null : data["playlist_entry_id"];
                id = entry == null ? 0 : (long)entry;
            } catch (MpvCommandException e) {
                refused = e.Message;
            } catch (Exception e) {
                if (!(e is IOException || e is TimeoutException)) {
                    throw;
                }
                // The player is gone or hung: its supervisor starts another,
                // and Ready loads the song again.
                log("loading " + path + " failed (" + e.Message + "); waiting for the player");
            }
            lock (sync) {
                loading = false;
                if (token != play) {
                    return;
                }
                if (refused != null) {
                    Fail("the player refused it (" + refused + ")");
                    return;
                }
                if (id == 0) {
                    return;
                }
                entryId = id;
                loadedGeneration = generation;
                TakeEnd(id);
            }
        }

        // Called under the lock: takes an end already seen for entry `id`.
        private void TakeEnd(long id)
        {
            string reason;
            if (!endedEntries.TryGetValue(id, out reason)) {
                return;
            }
            if (reason == null) {
                ended = true;
            } else {
                Fail("the player could not play it (" + reason + ")");
            }
        }

        private void Fail(string why)
        {
            ended = true;
            failure = why;
        }

        private void Send(params object[] command)
        {
            try {
                player.Command(0, command);
            } catch (Exception e) {
                if (!(e is IOException || e is TimeoutException || e is MpvCommandException)) {
                    throw;
                }
                log("" + command[0] + " not done: " + e.Message);
            }
        }

        private void Tell(string trouble)
        {
            Action<string> tell = Trouble;
            if (tell != null) {
                tell(trouble);
            }
        }

        private static long IdOf(JObject e)
        {
            JToken id = e["playlist_entry_id"];
            return id != null && id.Type == JTokenType.Integer ? (long)id : -1;
        }
    }
}
