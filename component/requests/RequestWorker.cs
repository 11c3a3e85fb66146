// Runs a song-request engine in (compressed) real time on its own thread:
// replays the room's chat, moves the songs on, and sends the line to show,
// the overlay's views and the log lines whenever they change.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;

namespace MirovanMusicBLL.Requests
{
    public sealed class RequestWorker
    {
        // Longest sleep between two looks at the clock, in milliseconds.
        private const int TickMilliseconds = 40;

        private readonly SongRequestEngine engine;
        // Filled by the engine on the worker thread, sent and emptied there.
        private readonly List<string> pendingLog = new List<string>();
        private readonly IList<ChatMessage> chat;
        private readonly double timeScale;
        private readonly Action<string> show;
        private readonly Action<string> log;
        private readonly ViewPublisher views;
        private readonly SendGate gate = new SendGate();
        private readonly ManualResetEvent wake = new ManualResetEvent(false);
        private Thread thread;

        // timeScale: simulated seconds per real second (1 for real time).
        // showView(view, text), when given, sends the views (ViewText).
        public RequestWorker(RequestRules rules, SongCatalogue catalogue, IList<ChatMessage> chat, double timeScale,
                             Action<string> show, Action<string> log, Action<string, string> showView = null)
        {
            if (showView != null) {
                views = new ViewPublisher((view, text) => gate.TrySend(() => showView(view, text)));
            }
            engine = new SongRequestEngine(rules, catalogue, pendingLog.Add);
            this.chat = chat;
            this.timeScale = timeScale > 0 ? timeScale : 1;
            this.show = show;
            this.log = log;
        }

        public void Start()
        {
            thread = new Thread(Run) { IsBackground = true, Name = "MirovanMusic song requests" };
            thread.Start();
        }

        // Ends the work: nothing is sent after this returns. Waits up to
        // `timeout` for the thread to end, except when it is inside a send,
        // which may wait for this very thread (then it ends right after).
        // True when the thread has ended.
        public bool Stop(TimeSpan timeout)
        {
            bool inSend = gate.Close();
            wake.Set();
            if (thread == null) {
                return true;
            }
            return !inSend && thread.Join(timeout);
        }

        private void Run()
        {
            try {
                var clock = Stopwatch.StartNew();
                int nextMessage = 0;
                string shown = null;
                while (!gate.IsClosed) {
                    double now = clock.Elapsed.TotalSeconds * timeScale;
                    while (nextMessage < chat.Count && chat[nextMessage].At <= now) {
                        engine.Handle(chat[nextMessage++]);
                    }
                    engine.Advance(now);
                    string line = engine.Line();
                    foreach (string l in pendingLog) {
                        if (!gate.TrySend(() => log(l))) {
                            return;
                        }
                    }
                    pendingLog.Clear();
                    if (line != shown) {
                        if (!gate.TrySend(() => show(line))) {
                            return;
                        }
                        shown = line;
                    }
                    if (views != null && !views.Publish(ViewText.All(engine))) {
                        return;
                    }
                    wake.WaitOne(TickMilliseconds);
                }
            } catch (Exception e) {
                // An exception must not leave this thread: it would end the host.
                try {
                    gate.TrySend(() => log(LogText.Sentence("Song requests stopped by an error: " + e.Message)));
                } catch (Exception) {
                }
            }
        }
    }
}
