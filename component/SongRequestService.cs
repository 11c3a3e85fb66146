// The song-request engine: started and stopped by the component's commands.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL
{
    public sealed class SongRequestService
    {
        // Simulated seconds per real second; unset means real time.
        public const string TimeScaleVariable = "MIROVAN_TIME_SCALE";

        private static readonly SongRequestService current = new SongRequestService();
        private static readonly TimeSpan StopTimeout = TimeSpan.FromSeconds(2);

        private readonly object sync = new object();
        private RequestWorker worker;

        private SongRequestService()
        {
        }

        // The one engine of the component, from "init:" to "quit".
        public static SongRequestService Current
        {
            get { return current; }
        }

        // Begins the work with the given settings; componentFolder is the
        // folder that holds the component's assembly. Work already running is
        // stopped first, so a second start begins afresh with the new settings.
        public void Start(ComponentSettings s, string componentFolder)
        {
            try {
                lock (sync) {
                    StopWorker();
                    worker = CreateWorker(s ?? new ComponentSettings(), componentFolder ?? ".");
                    if (worker != null) {
                        worker.Start();
                    }
                }
            } catch (Exception e) {
                Log(LogText.Sentence("Song requests could not start: " + e.Message));
            }
        }

        // Ends the work; calling it when nothing runs does nothing.
        public void Stop()
        {
            try {
                lock (sync) {
                    StopWorker();
                }
            } catch (Exception e) {
                Log(LogText.Sentence("Song requests did not stop cleanly: " + e.Message));
            }
        }

        private void StopWorker()
        {
            if (worker == null) {
                return;
            }
            if (!worker.Stop(StopTimeout)) {
                Log("The song-request thread is still finishing its last notification.");
            }
            worker = null;
            Log("Song requests stopped.");
        }

        // The worker for these settings, or null (said on the line and in the
        // log) when the room's chat or the catalogue cannot be had.
        private static RequestWorker CreateWorker(ComponentSettings s, string folder)
        {
            string room = (s.RoomId ?? "").Trim();
            if (room.Length == 0) {
                Refuse("no room number is set", "【点歌台】请先在设置里填写房间号");
                return null;
            }
            string replayPath = ChatReplay.PathFor(folder, room);
            if (replayPath == null) {
                Refuse("the room number \"" + room + "\" is not a plain number or name", "【点歌台】房间号无效：" + room);
                return null;
            }
            if (!File.Exists(replayPath)) {
                Refuse("there is no chat for room " + room + " (" + replayPath + " is missing)",
                       "【点歌台】连接不上房间 " + room);
                return null;
            }
            string cataloguePath = Path.Combine(folder, SongCatalogue.FileName);
            SongCatalogue catalogue;
            try {
                catalogue = SongCatalogue.Load(cataloguePath);
            } catch (Exception e) {
                Refuse("the song catalogue " + cataloguePath + " is unusable: " + e.Message, "【点歌台】曲库无法读取");
                return null;
            }
            List<ChatMessage> chat;
            using (var reader = new StreamReader(replayPath)) {
                chat = ChatReplay.Parse(reader, w => Log(w));
            }
            double scale = TimeScale();
            Log(string.Format(CultureInfo.InvariantCulture,
                              "Song requests started for room {0}: {1} songs, {2} chat lines, time x{3}.", room,
                              catalogue.Songs.Count, chat.Count, scale));
            return new RequestWorker(RequestRules.FromSettings(s), catalogue, chat, scale,
                                     line => Notifier.ShowText(line), line => Log(line),
                                     (view, text) => Notifier.ShowView(view, text));
        }

        private static double TimeScale()
        {
            string text = Environment.GetEnvironmentVariable(TimeScaleVariable);
            double scale;
            if (!string.IsNullOrEmpty(text) &&
                double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out scale) && scale > 0 &&
                scale <= 10000) {
                return scale;
            }
            if (!string.IsNullOrEmpty(text)) {
                Log(TimeScaleVariable + "=\"" + text + "\" is not a factor from 0 to 10000; real time is used.");
            }
            return 1;
        }

        private static void Refuse(string reason, string line)
        {
            Log(LogText.Sentence("Song requests not started: " + reason));
            Notifier.ShowText(line);
        }

        private static void Log(string line)
        {
            Notifier.Log(line);
        }
    }
}
