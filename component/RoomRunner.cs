// One served room: the song-request worker and the chat it listens to — the
// room's replay, an IRC channel, or the local ingest endpoint — with the
// room's state file for the live ones.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Net;
using System.Security.Cryptography.X509Certificates;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Ingest;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Player;
using MirovanMusicBLL.Requests;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL
{
    public sealed class RoomRunner
    {
        private static readonly TimeSpan StopTimeout = TimeSpan.FromSeconds(2);
        // How often the music folders are looked at again while the room runs.
        private static readonly TimeSpan LibraryRefresh = TimeSpan.FromSeconds(30);

        private readonly RequestWorker worker;
        private IrcClient irc;
        private IngestServer ingest;
        private MusicLibrary library;
        private MpvPlayback player;

        private RoomRunner(RoomAddress address, RequestWorker worker)
        {
            Address = address;
            this.worker = worker;
        }

        public RoomAddress Address { get; private set; }

        // What of the component's settings file the room took when it
        // started (StartSignature).
        public string StartSettings { get; private set; }

        // The port of the local ingest endpoint; 0 when there is none.
        public int IngestPort
        {
            get { return ingest == null ? 0 : ingest.Port; }
        }

        public RequestWorker Worker
        {
            get { return worker; }
        }

        // The room's state for the streamer's controls.
        public StatePublisher States
        {
            get { return worker.States; }
        }

        // Whom the streamer's controls speak as: the channel's streamer on
        // IRC, else the streamer.
        public string Streamer { get; private set; }

        // The runner for these settings, started; or null with the reason in
        // `refusal` (for the log) and `lineText` (for the line). The views go
        // to the plug-in, or to `views` when given.
        public static RoomRunner Start(ComponentSettings s, string folder, Action<string> show, Action<string> log,
                                       out string refusal, out string lineText,
                                       Action<string, string> views = null)
        {
            refusal = lineText = null;
            string room = (s.RoomId ?? "").Trim();
            if (room.Length == 0) {
                refusal = "no room number is set";
                lineText = "【点歌台】请先在设置里填写房间号";
                return null;
            }
            string error;
            RoomAddress address = RoomAddress.Parse(room, out error);
            if (address == null) {
                refusal = "the room \"" + InputBounds.Cut(room, 80) + "\" is not a room: " + error;
                lineText = "【点歌台】房间号无效：" + InputBounds.Cut(room, 40);
                return null;
            }
            string problem;
            LocalSettings local = LocalSettings.Load(LocalSettings.DefaultPath(), out problem);
            if (problem != null) {
                log("The component's settings file " + LocalSettings.DefaultPath() + " is unusable (" + problem +
                    "); its defaults are used");
            }
            string replayPath = address.Kind == RoomKind.Local ? ChatReplay.PathFor(folder, address.Name) : null;
            bool replay = replayPath != null && File.Exists(replayPath);
            if (address.Kind == RoomKind.Local && !replay && !local.IngestEnabled) {
                refusal = "there is no chat for room " + room + " (" + replayPath + " is missing and the local ingest is off)";
                lineText = "【点歌台】连接不上房间 " + room;
                return null;
            }
            ISongSource songs;
            IPlayback playback;
            MusicLibrary library = null;
            MpvPlayback player = null;
            double scale;
            if (local.MusicFolders.Count > 0) {
                // The streamer's music, played by the real player in real time.
                library = new MusicLibrary(local.MusicFolders, LocalSettings.LibraryIndexPath(), log);
                library.LoadIndex();
                player = new MpvPlayback(PlayerOptions(local), log);
                songs = library;
                playback = player;
                scale = 1;
                if (!string.IsNullOrEmpty(Environment.GetEnvironmentVariable(SongRequestService.TimeScaleVariable))) {
                    log(SongRequestService.TimeScaleVariable +
                        " is for the song catalogue only; the music library plays in real time.");
                }
            } else {
                string cataloguePath = Path.Combine(folder, SongCatalogue.FileName);
                SongCatalogue catalogue;
                try {
                    catalogue = SongCatalogue.Load(cataloguePath);
                } catch (Exception e) {
                    refusal = "the song catalogue " + cataloguePath + " is unusable: " + e.Message;
                    lineText = "【点歌台】曲库无法读取";
                    return null;
                }
                songs = catalogue;
                playback = new TimerPlayback();
                scale = SongRequestService.TimeScale(log);
            }
            List<ChatMessage> chat = new List<ChatMessage>();
            if (replay) {
                using (var reader = new StreamReader(replayPath)) {
                    chat = ChatReplay.Parse(reader, w => log(w));
                }
            }
            RequestRules rules = Rules(s, local);
            var worker = new RequestWorker(rules, songs, playback, chat, scale, show, log);
            worker.ViewSink = views ?? ((view, text) => Notifier.ShowView(view, text));
            worker.States = new StatePublisher(address.Key, text => worker.TrySend(() => Notifier.ShowRoomState(text)),
                                               () => RoomControl.Current.Watched);
            var runner = new RoomRunner(address, worker) { library = library, player = player,
                                                           Streamer = StreamerName(address, local) };
            string source;
            if (replay) {
                source = chat.Count.ToString(CultureInfo.InvariantCulture) + " chat lines";
            } else {
                // The replay is the same recording on every run; only live
                // rooms keep what they accepted.
                worker.KeepState(new StateFile(StateFile.PathFor(LocalSettings.DataFolder(), address.FileName), log));
                source = address.Kind == RoomKind.Irc ? "chat from " + address.Key : "chat from the local ingest";
            }
            if (address.Kind == RoomKind.Irc) {
                runner.irc = new IrcClient(IrcOptions(address, local, log), null, line => worker.Post(line, null), log);
                if (local.Replies) {
                    IrcClient client = runner.irc;
                    worker.ReplySink = text => client.Say(text);
                }
            }
            log(string.Format(CultureInfo.InvariantCulture, "Song requests started for room {0}: {1} songs{2}, {3}, time x{4}.",
                              address.Key, songs.Count,
                              library != null ? " in the music library's index (" + local.MusicFolders.Count +
                                                    " folders, looked at again now)"
                                              : "",
                              source, scale));
            if (player != null) {
                // While no player runs the songs wait, and the line says why.
                string program = local.Player;
                player.Trouble = why => worker.Post(engine => engine.PlayerTrouble = why == null ? null : program);
                player.Start();
                library.Start(LibraryRefresh, true);
            }
            worker.Start();
            if (runner.irc != null) {
                runner.irc.Start();
            }
            if (address.Kind == RoomKind.Local && !replay) {
                try {
                    runner.StartIngest(local, log);
                } catch (Exception e) {
                    log(LogText.Sentence("Ingest: could not listen on port " +
                                         local.IngestPort.ToString(CultureInfo.InvariantCulture) + ": " + e.Message));
                    worker.SetNote("本地接入端口不可用");
                }
            }
            runner.StartSettings = StartSignature(local);
            return runner;
        }

        // The settings file's values that a room reads only when it starts:
        // the chat's server, name, token and replies, the ingest endpoint,
        // the music folders, the player. The moderators, the command words
        // and the volume reach a running room (UseSettings).
        public static string StartSignature(LocalSettings local)
        {
            Newtonsoft.Json.Linq.JObject values = Newtonsoft.Json.Linq.JObject.FromObject(local);
            values.Remove("moderators");
            values.Remove("commands");
            values.Remove("volume");
            return values.ToString(Newtonsoft.Json.Formatting.None);
        }

        public void UseSettings(ComponentSettings s)
        {
            string problem;
            LocalSettings local = LocalSettings.Load(LocalSettings.DefaultPath(), out problem);
            RequestRules rules = Rules(s, local);
            worker.Post(engine => engine.UseRules(rules));
            if (player != null) {
                player.SetVolume(local.Volume);
            }
        }

        // Ends the chat first, then the worker (which answers what is left).
        public bool Stop()
        {
            bool ended = true;
            if (irc != null) {
                ended &= irc.Stop(StopTimeout);
            }
            if (ingest != null) {
                ended &= ingest.Stop(StopTimeout);
            }
            ended &= worker.Stop(StopTimeout);
            // The player ends with the work: nothing plays after stop.
            if (player != null) {
                ended &= player.Stop(StopTimeout + StopTimeout);
            }
            if (library != null) {
                ended &= library.Stop(StopTimeout);
            }
            return ended;
        }

        public MusicLibrary Library
        {
            get { return library; }
        }

        public MpvPlayback Player
        {
            get { return player; }
        }

        private static MpvOptions PlayerOptions(LocalSettings local)
        {
            var o = new MpvOptions { Program = local.Player, Volume = local.Volume, AudioDevice = local.AudioDevice };
            if (local.AudioOutput.Length > 0) {
                o.ExtraArguments.Add("--ao=" + local.AudioOutput);
            }
            return o;
        }

        private void StartIngest(LocalSettings local, Action<string> log)
        {
            if (local.IngestToken.Length < IngestServer.MinTokenLength) {
                local.IngestToken = LocalSettings.NewToken();
                local.Save(LocalSettings.DefaultPath());
                log("Ingest: a new token was written to " + LocalSettings.DefaultPath() + ".");
            }
            ingest = new IngestServer(IPAddress.Loopback, local.IngestPort, local.IngestToken, worker.Post, log);
            ingest.Start();
        }

        private static string StreamerName(RoomAddress a, LocalSettings local)
        {
            if (a.Kind != RoomKind.Irc) {
                return "主播";
            }
            return local.IrcStreamer.Length > 0 ? local.IrcStreamer : a.Channel.Substring(1);
        }

        private static RequestRules Rules(ComponentSettings s, LocalSettings local)
        {
            RequestRules rules = RequestRules.FromSettings(s);
            rules.Commands = local.CommandWords();
            return rules;
        }

        private static IrcOptions IrcOptions(RoomAddress a, LocalSettings local, Action<string> log)
        {
            var o = new IrcOptions {
                Host = a.Host,
                Port = a.Port,
                Tls = a.Tls,
                Channel = a.Channel,
                Password = local.IrcToken,
                Streamer = local.IrcStreamer,
                RequestReward = local.IrcRequestReward,
            };
            if (local.IrcNick.Length > 0) {
                o.Nick = local.IrcNick;
            }
            if (local.IrcTrustedCertificate.Length > 0) {
                try {
                    o.TrustedCertificate = new X509Certificate2(local.IrcTrustedCertificate);
                } catch (Exception e) {
                    log(LogText.Sentence("Chat: the trusted certificate " + local.IrcTrustedCertificate + " is unusable: " + e.Message));
                }
            }
            return o;
        }
    }
}
