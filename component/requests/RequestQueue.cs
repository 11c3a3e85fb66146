// The songs waiting to be played, in play order.
using System;
using System.Collections.Generic;
using System.Linq;

namespace MirovanMusicBLL.Requests
{
    public sealed class QueueEntry
    {
        public QueueEntry(Song song, string user, bool paid, double at)
        {
            Song = song;
            User = user;
            Paid = paid;
            At = at;
        }

        public Song Song { get; private set; }
        public string User { get; private set; }
        // Paid for with gifts (as opposed to a free request).
        public bool Paid { get; private set; }
        public double At { get; private set; }
        // The request's number in its room: given once, when it first joins
        // the queue (or starts playing), and kept while it waits and plays.
        // 0 until then.
        public long Id { get; internal set; }
    }

    public sealed class RequestQueue
    {
        private readonly List<QueueEntry> entries = new List<QueueEntry>();
        private long lastId;

        public int Count
        {
            get { return entries.Count; }
        }

        public IList<QueueEntry> Entries
        {
            get { return entries.AsReadOnly(); }
        }

        // Adds the request and returns its place, 1 for next. With
        // paidBeforeFree a paid request goes ahead of every waiting free one
        // (after the paid ones already waiting); otherwise requests keep
        // their order of arrival.
        public int Add(QueueEntry entry, bool paidBeforeFree)
        {
            if (entry == null) {
                throw new ArgumentNullException("entry");
            }
            Number(entry);
            int index = entries.Count;
            if (paidBeforeFree && entry.Paid) {
                int firstFree = entries.FindIndex(e => !e.Paid);
                if (firstFree >= 0) {
                    index = firstFree;
                }
            }
            entries.Insert(index, entry);
            return index + 1;
        }

        // Gives the entry its number when it has none.
        public void Number(QueueEntry entry)
        {
            if (entry.Id == 0) {
                entry.Id = ++lastId;
            }
        }

        // The waiting request with that number; null when none waits.
        public QueueEntry Find(long id)
        {
            return id == 0 ? null : entries.Find(e => e.Id == id);
        }

        // The next song to play, taken out of the queue; null when empty.
        public QueueEntry TakeNext()
        {
            if (entries.Count == 0) {
                return null;
            }
            QueueEntry next = entries[0];
            entries.RemoveAt(0);
            return next;
        }

        public QueueEntry Peek()
        {
            return entries.Count == 0 ? null : entries[0];
        }

        public int WaitingOf(string user)
        {
            return entries.Count(e => e.User == user);
        }

        public bool Contains(Song song)
        {
            return entries.Any(e => ReferenceEquals(e.Song, song));
        }

        public bool Remove(QueueEntry entry)
        {
            return entries.Remove(entry);
        }

        public void MoveToFront(QueueEntry entry)
        {
            if (entries.Remove(entry)) {
                entries.Insert(0, entry);
            }
        }

        public void Clear()
        {
            entries.Clear();
        }
    }
}
