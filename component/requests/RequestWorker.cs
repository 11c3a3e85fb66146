// Runs a song-request engine in (compressed) real time on its own thread:
// replays the room's recorded chat, takes the lines a live chat posts, moves
// the songs on, keeps the room's state file, and sends the line to show, the
// overlay's views, the replies and the log lines whenever they change.
//
// Order of each round: decide every message that arrived, hand the state to
// the state file's writer, and only once the writer says it is on disk send
// what the round decided: the replies in the chat, the receipts of the ingest
// endpoint, the line and the views. Whatever was acknowledged is kept, so a
// crash after an answer loses nothing. When a write fails, the round's
// decisions (and every one after it) are undone: the engine goes back to the
// state last kept, accepted requests are answered as refused, and new
// requests are refused until a write succeeds again (tried every second).
//
// The thread sleeps until there is work: a posted line, the next message of
// a replay, or the next change of the line by itself (a lyric line, a song's
// end, a notice's end); a real player is looked at ten times a second while
// it plays, since its position and end are its own.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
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
        // How often a state file that can't be written is tried again.
        private static readonly TimeSpan RetryUnwritable = TimeSpan.FromSeconds(1);
        // The longest sleep while a real player plays.
        private const int PlayerLookMilliseconds = 100;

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

        // The keeping of the state, all on the worker thread (and on the
        // stopping thread once the worker has ended).
        private readonly object writtenSync = new object();
        private List<KeyValuePair<long, bool>> written = new List<KeyValuePair<long, bool>>();
        private readonly List<Round> outstanding = new List<Round>();
        private readonly Stopwatch sinceTry = Stopwatch.StartNew();
        private RoomState kept;
        private long submitted;
        // Snapshots up to this one hold decisions that were undone.
        private long undoneUpTo;
        private bool unwritable;
        private bool mustWrite;
        private int refusedUnwritable;
        private string shown;
        // The room's state for the controls goes out at most every
        // StatePublisher.MinInterval: a round follows a change by that much.
        private readonly Stopwatch sinceChange = new Stopwatch();
        private bool undoneSinceOffer;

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
            RoomState loaded = file.Load();
            if (loaded != null) {
                engine.Restore(loaded);
                pendingLog.Add(string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                             "State restored: {0} waiting, {1} playing, {2} viewers with unspent gift value.",
                                             engine.Queue.Count, engine.Playing != null ? 1 : 0, loaded.Gifts.Count));
            }
            kept = engine.Capture();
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
                bool finished = stateWriter.Stop(ended ? timeout : TimeSpan.Zero);
                ended = ended && finished;
            }
            if (ended) {
                // The worker is gone: what the writer reported since is
                // settled here, for the receipts only (nothing is sent).
                ReplySink = null;
                SettleWritten(false);
                foreach (Round r in outstanding) {
                    foreach (var d in r.Decided) {
                        Complete(d.Key, new Receipt { Handled = false, Replies = new string[0] });
                    }
                }
                outstanding.Clear();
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
                while (!gate.IsClosed) {
                    // What the writer reported, before anything new is
                    // decided: a decision is either in a round still waiting
                    // for its write, or answered, never between the two when
                    // a failure undoes the waiting ones.
                    if (!SettleWritten(true)) {
                        return;
                    }
                    double now = start + clock.Elapsed.TotalSeconds * timeScale;
                    bool changed = false;
                    PlayingSong before = engine.Playing;
                    while (nextMessage < chat.Count && chat[nextMessage].At <= now) {
                        engine.Handle(chat[nextMessage++]);
                        changed = true;
                    }
                    var round = new Round();
                    foreach (Posted p in TakeInbox()) {
                        changed = true;
                        if (p.Change != null) {
                            p.Change(engine);
                            continue;
                        }
                        int replies = pendingReplies.Count;
                        RequestOutcome outcome = Decide(p.Line, now);
                        round.Decided.Add(new KeyValuePair<Posted, Receipt>(
                            p, new Receipt { Handled = true, Outcome = outcome,
                                             Replies = pendingReplies.GetRange(replies, pendingReplies.Count - replies) }));
                    }
                    int attributed = pendingReplies.Count;
                    engine.Advance(now);
                    changed |= !ReferenceEquals(before, engine.Playing);
                    round.Replies.AddRange(pendingReplies);
                    round.Extra.AddRange(pendingReplies.GetRange(attributed, pendingReplies.Count - attributed));
                    pendingReplies.Clear();
                    if (!SendLog()) {
                        return;
                    }
                    bool retry = unwritable && outstanding.Count == 0 && sinceTry.Elapsed >= RetryUnwritable;
                    if (stateWriter != null && (changed || retry || (mustWrite && !unwritable))) {
                        Submit(round);
                    } else {
                        Answer(round, true);
                        if (outstanding.Count == 0 && !ShowNow()) {
                            return;
                        }
                    }
                    if (!SendLog()) {
                        return;
                    }
                    if (States != null && !States.Offer(engine, changed || undoneSinceOffer)) {
                        return;
                    }
                    undoneSinceOffer = false;
                    if (changed) {
                        sinceChange.Restart();
                    }
                    wake.WaitOne(WaitMilliseconds(start + clock.Elapsed.TotalSeconds * timeScale, nextMessage));
                }
            } catch (Exception e) {
                // An exception must not leave this thread: it would end the host.
                try {
                    gate.TrySend(() => log(LogText.Sentence("Song requests stopped by an error: " + e.Message)));
                } catch (Exception) {
                }
            }
        }

        // One posted line decided. While the state can't be written, a
        // request is refused before the engine sees it (its gift counts).
        private RequestOutcome Decide(ChatLine l, double now)
        {
            var m = new ChatMessage(now, l.User, l.Text, l.Gift, l.FromHost, l.Account, l.Trust);
            if (!unwritable || !m.Text.Trim().StartsWith(RequestRules.RequestWord, StringComparison.Ordinal)) {
                return engine.Handle(m);
            }
            engine.Advance(now);
            engine.AddGift(m.User, m.Gift);
            ++refusedUnwritable;
            pendingReplies.Add("@" + m.User + " " + DisplayText.UnsavedRequest);
            return new RequestOutcome { Result = RequestResult.Unsaved, User = m.User,
                                        Query = InputBounds.Cut(m.Text.Trim(), InputBounds.Title) };
        }

        // The round's state to the writer; its answers wait for the write.
        private void Submit(Round round)
        {
            round.Seq = ++submitted;
            mustWrite = false;
            round.State = engine.Capture();
            round.Line = CurrentLine();
            round.Views = CurrentViews();
            outstanding.Add(round);
            long seq = round.Seq;
            sinceTry.Restart();
            stateWriter.Submit(round.State, new Action<bool>[] { ok => Written(seq, ok) });
        }

        // Told by the writer's thread.
        private void Written(long seq, bool ok)
        {
            lock (writtenSync) {
                written.Add(new KeyValuePair<long, bool>(seq, ok));
            }
            wake.Set();
        }

        // Acts on the writer's reports, in order: a write that succeeded
        // answers the rounds it holds; one that failed refuses every round
        // still waiting and goes back to the state last kept. False when the
        // work is stopping.
        private bool SettleWritten(bool send)
        {
            List<KeyValuePair<long, bool>> reports;
            lock (writtenSync) {
                reports = written;
                written = new List<KeyValuePair<long, bool>>();
            }
            bool open = true;
            foreach (var report in reports) {
                long seq = report.Key;
                if (report.Value) {
                    if (unwritable) {
                        unwritable = false;
                        if (refusedUnwritable > 0) {
                            pendingLog.Add(string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                                         refusedUnwritable == 1 ? "{0} message was refused or undone meanwhile."
                                                                                : "{0} messages were refused or undone meanwhile.",
                                                         refusedUnwritable));
                            refusedUnwritable = 0;
                        }
                    }
                    if (seq <= undoneUpTo) {
                        // It holds undone decisions: the engine's state now
                        // is written next.
                        mustWrite = true;
                        continue;
                    }
                    Round last = null;
                    while (outstanding.Count > 0 && outstanding[0].Seq <= seq) {
                        last = outstanding[0];
                        outstanding.RemoveAt(0);
                        kept = last.State;
                        Answer(last, true);
                    }
                    if (send && last != null) {
                        open &= outstanding.Count == 0 ? ShowNow() : Show(last.Line, last.Views);
                    }
                    continue;
                }
                unwritable = true;
                if (seq <= undoneUpTo) {
                    continue;
                }
                // Only what messages decided is undone; songs that moved on
                // by themselves are no answer to anyone.
                var undone = new List<Round>(outstanding.Where(r => r.Decided.Count > 0));
                foreach (Round r in outstanding) {
                    Answer(r, false);
                }
                outstanding.Clear();
                if (undone.Count > 0) {
                    refusedUnwritable += undone.Sum(r => r.Decided.Count(d => d.Key.Line != null));
                    engine.RollBack(kept, DisplayText.UnsavedRequest);
                    undoneSinceOffer = true;
                    // The gifts of the undone messages were sent all the same:
                    // they count, unspent.
                    foreach (Round r in undone) {
                        foreach (var d in r.Decided) {
                            ChatLine l = d.Key.Line;
                            engine.AddGift(new ChatMessage(0, l.User, "", 0, false).User, l.Gift);
                        }
                    }
                    undoneUpTo = submitted;
                    mustWrite = true;
                }
                if (send) {
                    open &= ShowNow();
                }
            }
            return open;
        }

        // The replies and receipts of a round: as decided once it is kept;
        // otherwise accepted requests are refused as not recorded and other
        // answers withheld with a note that nothing was recorded.
        private void Answer(Round round, bool saved)
        {
            Action<string> reply = gate.IsClosed ? null : ReplySink;
            if (saved) {
                if (reply != null) {
                    foreach (string r in round.Replies) {
                        reply(r);
                    }
                }
                foreach (var d in round.Decided) {
                    // A request refused for want of a file is not recorded.
                    d.Value.Saved = d.Value.Outcome == null || d.Value.Outcome.Result != RequestResult.Unsaved;
                    Complete(d.Key, d.Value);
                }
                return;
            }
            foreach (var d in round.Decided) {
                Receipt r = d.Value;
                r.Saved = false;
                string user = new ChatMessage(0, d.Key.Line.User, "", 0, false).User;
                if (r.Outcome != null && r.Outcome.Accepted) {
                    r.Outcome = new RequestOutcome { Result = RequestResult.Unsaved, User = r.Outcome.User,
                                                     Query = r.Outcome.Query, Song = r.Outcome.Song };
                    r.Replies = new[] { "@" + user + " " + DisplayText.UnsavedRequest };
                } else if (r.Outcome == null && r.Replies.Count > 0) {
                    r.Replies = new[] { "@" + user + " " + DisplayText.UnsavedCommand };
                }
                if (reply != null) {
                    foreach (string text in r.Replies) {
                        reply(text);
                    }
                }
                Complete(d.Key, r);
            }
            if (reply != null) {
                foreach (string r in round.Extra) {
                    reply(r);
                }
            }
        }

        private string CurrentLine()
        {
            return engine.Line() + note + (unwritable ? DisplayText.Gap + DisplayText.UnsavedWarning : "");
        }

        private IList<KeyValuePair<string, string>> CurrentViews()
        {
            if (views == null) {
                return null;
            }
            IList<KeyValuePair<string, string>> all = ViewText.All(engine);
            if (!unwritable) {
                return all;
            }
            var marked = new List<KeyValuePair<string, string>>();
            foreach (var v in all) {
                marked.Add(v.Key == ViewText.Feedback
                               ? new KeyValuePair<string, string>(v.Key, DisplayText.UnsavedWarning)
                               : v);
            }
            return marked;
        }

        private bool ShowNow()
        {
            return Show(CurrentLine(), CurrentViews());
        }

        // The line and the views, each sent when it differs from the last
        // sent. False when the work is stopping.
        private bool Show(string line, IList<KeyValuePair<string, string>> viewTexts)
        {
            if (line != shown) {
                shown = line;
                if (!gate.TrySend(() => show(line))) {
                    return false;
                }
            }
            return views == null || viewTexts == null || views.Publish(viewTexts);
        }

        private bool SendLog()
        {
            bool open = true;
            foreach (string l in pendingLog) {
                open = open && gate.TrySend(() => log(l));
            }
            pendingLog.Clear();
            return open;
        }

        // How long to sleep: until the next replay message or the next change
        // of the line by itself; a real player is looked at often; a state
        // file that can't be written is tried again each second.
        private int WaitMilliseconds(double now, int nextMessage)
        {
            double at = engine.NextChangeAt();
            if (nextMessage < chat.Count) {
                at = Math.Min(at, chat[nextMessage].At);
            }
            double wait = double.IsInfinity(at) ? double.PositiveInfinity : (at - now) / timeScale * 1000;
            if (engine.Playing != null && !(engine.Playback is TimerPlayback)) {
                wait = Math.Min(wait, PlayerLookMilliseconds);
            }
            if (unwritable || mustWrite) {
                wait = Math.Min(wait, Math.Max(0, (RetryUnwritable - sinceTry.Elapsed).TotalMilliseconds));
            }
            if (States != null && sinceChange.IsRunning && sinceChange.Elapsed < StatePublisher.MinInterval) {
                wait = Math.Min(wait, (StatePublisher.MinInterval - sinceChange.Elapsed).TotalMilliseconds + 2);
            }
            if (outstanding.Count > 0) {
                // The writer's report wakes the thread.
                wait = Math.Min(wait, RetryUnwritable.TotalMilliseconds);
            }
            if (double.IsInfinity(wait) || wait > int.MaxValue / 2) {
                return Timeout.Infinite;
            }
            return Math.Max(1, (int)Math.Ceiling(wait));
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

        // The decisions of one round and what they show, waiting for the
        // state that holds them to be written.
        private sealed class Round
        {
            public long Seq;
            public RoomState State;
            public string Line;
            public IList<KeyValuePair<string, string>> Views;
            public readonly List<KeyValuePair<Posted, Receipt>> Decided = new List<KeyValuePair<Posted, Receipt>>();
            // Every reply of the round in order, and those of no message.
            public readonly List<string> Replies = new List<string>();
            public readonly List<string> Extra = new List<string>();
        }

        private sealed class Posted
        {
            public ChatLine Line;
            public Action<SongRequestEngine> Change;
            public Action<Receipt> Done;
        }
    }
}
