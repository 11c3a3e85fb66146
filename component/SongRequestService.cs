// The song-request engine: started and stopped by the component's commands.
// One room is served at a time, by one engine: a second "start" for the same
// room keeps it (with the new settings), a "start" for another room while
// one runs is refused with a log line and a note on the line.
using System;
using System.Globalization;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL
{
    public sealed class SongRequestService
    {
        // Simulated seconds per real second; unset means real time.
        public const string TimeScaleVariable = "MIROVAN_TIME_SCALE";

        private static readonly SongRequestService current =
            new SongRequestService(line => Notifier.ShowText(line), line => Notifier.Log(line));

        private readonly object sync = new object();
        private RoomRunner runner;
        // The room already reported as disagreeing with the running one.
        private string disagreeing;

        private readonly Action<string> show;
        private readonly Action<string> log;

        // show: the line to the plug-in; log: a line for the host log.
        public SongRequestService(Action<string> show, Action<string> log)
        {
            this.show = show;
            this.log = log;
        }

        // The one engine of the component, from "init:" to "quit".
        public static SongRequestService Current
        {
            get { return current; }
        }

        public RoomRunner Runner
        {
            get {
                lock (sync) {
                    return runner;
                }
            }
        }

        // Begins the work with the given settings; componentFolder is the
        // folder that holds the component's assembly.
        public void Start(ComponentSettings s, string componentFolder)
        {
            try {
                lock (sync) {
                    s = s ?? new ComponentSettings();
                    if (runner != null && KeepRunning(s)) {
                        return;
                    }
                    StopRunner();
                    string refusal, lineText;
                    runner = RoomRunner.Start(s, componentFolder ?? ".", show, Log,
                                              out refusal, out lineText);
                    if (runner == null) {
                        Log(LogText.Sentence("Song requests not started: " + refusal));
                        show(lineText);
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
                    StopRunner();
                }
            } catch (Exception e) {
                Log(LogText.Sentence("Song requests did not stop cleanly: " + e.Message));
            }
        }

        // True when the running room serves this start: the same room takes
        // the new settings; another room is told, once, that it waits.
        private bool KeepRunning(ComponentSettings s)
        {
            string error;
            Chat.RoomAddress asked = Chat.RoomAddress.Parse(s.RoomId, out error);
            string key = asked == null ? (s.RoomId ?? "").Trim() : asked.Key;
            string serving = runner.Address.Key;
            if (key == serving) {
                // The form may have saved other chat or music settings: the
                // room then starts again with them.
                string problem;
                LocalSettings local = LocalSettings.Load(LocalSettings.DefaultPath(), out problem);
                if (RoomRunner.StartSignature(local) != runner.StartSettings) {
                    Log("Song requests for room " + serving +
                        " start again: the settings file changed what the room started with.");
                    return false;
                }
                runner.UseSettings(s);
                Log("Song requests for room " + serving + " keep running; the settings of this start apply.");
                return true;
            }
            if (disagreeing != key) {
                disagreeing = key;
                Log("A source asks for room " + InputBounds.Cut(key, 80) + " while room " + serving +
                    " is served; the sources of a scene share one room, so " + serving + " is kept until stop.");
                runner.Worker.SetNote("（另一来源的房间 " + InputBounds.Cut(key, 40) + " 未接入）");
            }
            return true;
        }

        private void StopRunner()
        {
            disagreeing = null;
            if (runner == null) {
                return;
            }
            if (!runner.Stop()) {
                Log("The song-request thread is still finishing its last notification.");
            }
            runner = null;
            Log("Song requests stopped.");
            if (RoomControl.Current.Watched) {
                Notifier.ShowRoomState(RoomStateText.NotRunning());
            }
        }

        // MIROVAN_TIME_SCALE as a factor from 0 to 10000; 1 when unset.
        public static double TimeScale(Action<string> log)
        {
            string text = Environment.GetEnvironmentVariable(TimeScaleVariable);
            double scale;
            if (!string.IsNullOrEmpty(text) &&
                double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out scale) && scale > 0 &&
                scale <= 10000) {
                return scale;
            }
            if (!string.IsNullOrEmpty(text)) {
                log(TimeScaleVariable + "=\"" + text + "\" is not a factor from 0 to 10000; real time is used.");
            }
            return 1;
        }

        private void Log(string line)
        {
            log(line);
        }
    }
}
