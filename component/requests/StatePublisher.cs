// Sends the room's state (RoomStateText) from the worker's thread whenever it
// changed, at most once every MinInterval (the last change always goes out,
// at the latest MinInterval after it), and only while someone watches. Every
// round also keeps the numbers of the requests the state listed, for the
// controls' answers on the command's thread.
using System;
using System.Collections.Generic;
using System.Diagnostics;

namespace MirovanMusicBLL.Requests
{
    public sealed class StatePublisher
    {
        public static readonly TimeSpan MinInterval = TimeSpan.FromMilliseconds(100);

        private readonly Func<string, bool> send;
        private readonly Func<bool> watched;
        private readonly string room;
        private readonly Stopwatch clock = Stopwatch.StartNew();
        private readonly object sync = new object();
        private TimeSpan lastSent = TimeSpan.MinValue;
        private bool dirty = true;
        private volatile bool resend;
        private string lastText;
        // Read on any thread, under sync.
        private HashSet<long> waitingIds = new HashSet<long>();
        private long playingId;

        // send(text) sends one state; false when the work is stopping.
        // watched() says whether anyone asked for the state.
        public StatePublisher(string room, Func<string, bool> send, Func<bool> watched)
        {
            if (send == null) {
                throw new ArgumentNullException("send");
            }
            if (watched == null) {
                throw new ArgumentNullException("watched");
            }
            this.room = room ?? "";
            this.send = send;
            this.watched = watched;
        }

        // The next round sends the state even when it has not changed (a new
        // watcher wants it). Any thread.
        public void Resend()
        {
            resend = true;
        }

        // True when the request waits (or, with playingToo, plays) as of the
        // last round that looked. Any thread.
        public bool Knows(long id, bool playingToo)
        {
            lock (sync) {
                return waitingIds.Contains(id) || (playingToo && id != 0 && id == playingId);
            }
        }

        public bool Playing
        {
            get {
                lock (sync) {
                    return playingId != 0;
                }
            }
        }

        // One round of the worker: `changed` when anything the state shows may
        // have changed. False when a send was refused.
        public bool Offer(SongRequestEngine engine, bool changed)
        {
            if (changed) {
                dirty = true;
            }
            bool again = resend;
            if (!dirty && !again) {
                return true;
            }
            TimeSpan now = clock.Elapsed;
            if (!again && lastSent != TimeSpan.MinValue && now - lastSent < MinInterval) {
                return true;
            }
            var ids = new HashSet<long>();
            foreach (QueueEntry e in engine.Queue.Entries) {
                ids.Add(e.Id);
            }
            lock (sync) {
                waitingIds = ids;
                playingId = engine.Playing == null ? 0 : engine.Playing.Entry.Id;
            }
            dirty = false;
            if (!watched()) {
                return true;
            }
            resend = false;
            lastSent = now;
            string text = RoomStateText.Of(engine, room);
            if (text == lastText && !again) {
                return true;
            }
            if (!send(text)) {
                return false;
            }
            lastText = text;
            return true;
        }
    }
}
