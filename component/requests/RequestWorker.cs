// Runs a song-request engine in (compressed) real time on its own thread:
// replays the room's recorded chat, takes the lines a live chat posts, moves
// the songs on, keeps the room's state file, and sends the line to show, the
// overlay's views, the replies and the log lines whenever they change.
//
// Order of each round: decide every message that arrived, send the line,
// hand the state to the state file's writer, which answers (replies in the
// chat, receipts of the ingest endpoint) once it is on disk: whatever was
// answered is kept, so a crash after an answer loses nothing. The line goes
// out before the write, which flushes to the disk and takes milliseconds; a
// crash in between loses what the line showed for those milliseconds and
// nobody was answered about.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL.Requests
{
    // What became of a posted chat line.
    public sealed class Receipt
    {
        // False when the work stopped before the line was decided.
        public bool Handled { get; set; }
        // Null for lines that are no request.
        public RequestOutcome Outcome { get; set; }
        // The answers meant for the chat; empty when none.
        public IList<string> Replies { get; set; }
        // The decision is in the state file (always true without one).
        public bool Saved { get; set; }
    }

    public sealed class RequestWorker
    {
        // Longest sleep between two looks at the clock, in milliseconds.
        private const int TickMilliseconds = 40;

        private readonly SongRequestEngine engine;
        // Filled by the engine on the worker thread, sent and emptied there.
        private readonly List<string> pendingLog = new List<string>();
        private readonly List<string> pendingReplies = new List<string>();
        private readonly IList<ChatMessage> chat;
        private readonly double timeScale;
        private readonly Action<string> show;
        private readonly Action<string> log;
        private ViewPublisher views;
        private readonly SendGate gate = new SendGate();
        private readonly AutoResetEvent wake = new AutoResetEvent(false);
        private readonly object inboxSync = new object();
        private List<Posted> inbox = new List<Posted>();
        private StateWriter stateWriter;
        private string note = "";
        private Thread thread;

        // timeScale: simulated seconds per real second (1 for real time).
        public RequestWorker(RequestRules rules, SongCatalogue catalogue, IList<ChatMessage> chat, double timeScale,
                             Action<string> show, Action<string> log)
            : this(rules, catalogue, new TimerPlayback(), chat, timeScale, show, log)
        {
        }

        // songs and playback: the music library and the real player, or the
        // catalogue and its timer.
        public RequestWorker(RequestRules rules, ISongSource songs, IPlayback playback, IList<ChatMessage> chat,
                             double timeScale, Action<string> show, Action<string> log)
        {
            engine = new SongRequestEngine(rules, songs, playback, pendingLog.Add);
            engine.Reply = (m, text) => pendingReplies.Add(text);
            this.chat = chat ?? new List<ChatMessage>();
            this.timeScale = timeScale > 0 ? timeScale : 1;
            this.show = show;
            this.log = log;
        }

        // Receives the replies for the chat, on the worker thread; set before
        // Start. Null: no replies.
        public Action<string> ReplySink { get; set; }

        // Receives the overlay's views (ViewText) whenever one changes, as
        // (view, text), on the worker thread; set before Start. Null: none.
        public Action<string, string> ViewSink
        {
            set {
                views = value == null ? null
                                      : new ViewPublisher((view, text) => gate.TrySend(() => value(view, text)));
            }
        }

        // Sends the room's state for the streamer's controls; set before
        // Start. Null: none.
        public StatePublisher States { get; set; }

        // Runs `send` on the worker thread unless the work is stopping.
        public bool TrySend(Action send)
        {
            return gate.TrySend(send);
        }

        // Keeps the engine's state in `file` after every change, starting
        // from what the file holds. Call before Start.
        public void KeepState(StateFile file)
        {
            // The writer's log lines go out through the worker's gate.
            stateWriter = new StateWriter(file, line => Post(e => pendingLog.Add(line)));
            RoomState kept = file.Load();
            if (kept != null) {
                engine.Restore(kept);
                pendingLog.Add(string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                             "State restored: {0} waiting, {1} playing, {2} viewers with unspent gift value.",
                                             engine.Queue.Count, engine.Playing != null ? 1 : 0, kept.Gifts.Count));
            }
        }

        public void Start()
        {
            if (stateWriter != null) {
                stateWriter.Start();
            }
            thread = new Thread(Run) { IsBackground = true, Name = "MirovanMusic song requests" };
            thread.Start();
        }

        // Hands a line of the live chat to the engine; `done` runs on the
        // worker thread once it is decided and kept (or with Handled false
        // when the work stops first). Any thread.
        public void Post(ChatLine line, Action<Receipt> done)
        {
            Enqueue(new Posted { Line = line, Done = done });
        }

        // Runs `change` on the worker thread between two messages.
        public void Post(Action<SongRequestEngine> change)
        {
            Enqueue(new Posted { Change = change });
        }

        // A note shown after the line (empty for none). Any thread.
        public void SetNote(string text)
        {
            Post(e => note = string.IsNullOrEmpty(text) ? "" : DisplayText.Gap + text);
        }

        // Ends the work: nothing is sent after this returns. Waits up to
        // `timeout` for the thread to end, except when it is inside a send,
        // which may wait for this very thread (then it ends right after).
        // True when the thread has ended.
        public bool Stop(TimeSpan timeout)
        {
            bool inSend = gate.Close();
            wake.Set();
            bool ended = thread == null || (!inSend && thread.Join(timeout));
            if (stateWriter != null) {
                // The writer writes what it was given and ends; a worker still
                // inside a send gives it nothing more that matters.
                bool written = stateWriter.Stop(ended ? timeout : TimeSpan.Zero);
                ended = ended && written;
            }
            if (ended) {
                foreach (Posted p in TakeInbox()) {
                    Complete(p, new Receipt { Handled = false, Replies = new string[0] });
                }
            }
            return ended;
        }

        private void Enqueue(Posted p)
        {
            lock (inboxSync) {
                if (!gate.IsClosed) {
                    inbox.Add(p);
                    p = null;
                }
            }
            if (p != null) {
                Complete(p, new Receipt { Handled = false, Replies = new string[0] });
                return;
            }
            wake.Set();
        }

        private List<Posted> TakeInbox()
        {
            lock (inboxSync) {
                List<Posted> taken = inbox;
                inbox = new List<Posted>();
                return taken;
            }
        }

        private void Run()
        {
            try {
                var clock = Stopwatch.StartNew();
                double start = engine.Now;
                int nextMessage = 0;
                string shown = null;
                var decided = new List<KeyValuePair<Posted, Receipt>>();
                while (!gate.IsClosed) {
                    double now = start + clock.Elapsed.TotalSeconds * timeScale;
                    bool changed = false;
                    PlayingSong before = engine.Playing;
                    while (nextMessage < chat.Count && chat[nextMessage].At <= now) {
                        engine.Handle(chat[nextMessage++]);
                        changed = true;
                    }
                    foreach (Posted p in TakeInbox()) {
                        changed = true;
                        if (p.Change != null) {
                            p.Change(engine);
                            continue;
                        }
                        int replies = pendingReplies.Count;
                        ChatLine l = p.Line;
                        RequestOutcome outcome =
                            engine.Handle(new ChatMessage(now, l.User, l.Text, l.Gift, l.FromHost, l.Account));
                        decided.Add(new KeyValuePair<Posted, Receipt>(
                            p, new Receipt { Handled = true, Outcome = outcome,
                                             Replies = pendingReplies.GetRange(replies, pendingReplies.Count - replies) }));
                    }
                    engine.Advance(now);
                    changed |= !ReferenceEquals(before, engine.Playing);
                    string line = engine.Line() + note;
                    bool open = true;
                    if (line != shown) {
                        open = gate.TrySend(() => show(line));
                        shown = line;
                    }
                    foreach (string l in pendingLog) {
                        open = open && gate.TrySend(() => log(l));
                    }
                    pendingLog.Clear();
                    Answer(changed, decided, open ? ReplySink : null);
                    decided.Clear();
                    pendingReplies.Clear();
                    if (!open) {
                        return;
                    }
                    if (views != null && !views.Publish(ViewText.All(engine))) {
                        return;
                    }
                    if (States != null && !States.Offer(engine, changed)) {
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

        // The replies to the chat and the receipts of this round: at once
        // without a state file or a change, else once the state file holds
        // the round's decisions (the line went out before: it is no answer,
        // and a flush to the disk takes milliseconds).
        private void Answer(bool changed, List<KeyValuePair<Posted, Receipt>> decided, Action<string> reply)
        {
            var replies = new List<string>(pendingReplies);
            var receipts = new List<KeyValuePair<Posted, Receipt>>(decided);
            Action<bool> answer = saved => {
                if (reply != null) {
                    foreach (string r in replies) {
                        reply(r);
                    }
                }
                foreach (var d in receipts) {
                    d.Value.Saved = saved;
                    Complete(d.Key, d.Value);
                }
            };
            if (stateWriter == null || !changed) {
                answer(true);
            } else {
                stateWriter.Submit(engine.Capture(), new[] { answer });
            }
        }

        private void Complete(Posted p, Receipt r)
        {
            if (p.Done == null) {
                return;
            }
            try {
                p.Done(r);
            } catch (Exception) {
                // A receipt's reader failing must not end the room's work.
            }
        }

        private sealed class Posted
        {
            public ChatLine Line;
            public Action<SongRequestEngine> Change;
            public Action<Receipt> Done;
        }
    }
}
