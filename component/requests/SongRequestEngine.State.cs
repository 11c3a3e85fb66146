// The engine's accepted state taken out and put back, for the room's state
// file: what a restart must give back exactly.
using System;
using System.Collections.Generic;
using System.Linq;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL.Requests
{
    public sealed partial class SongRequestEngine
    {
        // Songs kept in the played history.
        public const int PlayedKept = 200;

        // Cooldowns older than this (or the cooldown, when longer) decide
        // nothing any more and are not kept.
        public const double CooldownKeptSeconds = 24 * 3600;

        private readonly List<QueueEntry> played = new List<QueueEntry>();
        // The catalogue's songs by title while a state is restored.
        private Dictionary<string, List<Song>> byTitle;

        public IList<QueueEntry> Played
        {
            get { return played.AsReadOnly(); }
        }

        public double Now
        {
            get { return now; }
        }

        public RoomState Capture()
        {
            var s = new RoomState {
                Clock = now,
                NextFreeListIndex = nextFreeListIndex,
                Paused = paused,
            };
            if (Playing != null) {
                s.Playing = new PlayingState {
                    Entry = ToState(Playing.Entry),
                    StartedAt = Playing.StartedAt,
                    FromFreeList = Playing.FromFreeList,
                };
            }
            s.Queue.AddRange(queue.Entries.Select(ToState));
            foreach (var g in giftValue.Where(g => g.Value != 0)) {
                s.Gifts[g.Key] = g.Value;
            }
            double kept = Math.Max(rules.CooldownSeconds, CooldownKeptSeconds);
            foreach (var c in lastRequestOfViewer.Where(c => now - c.Value < kept)) {
                s.ViewerCooldowns[c.Key] = c.Value;
            }
            s.SongCooldowns.AddRange(lastRequestOfSong.Where(c => now - c.Value < kept).Select(
                c => new SongTime { Title = c.Key.Title, Artist = c.Key.Artist, At = c.Value }));
            s.Played.AddRange(played.Select(ToState));
            s.BlockedUsers.AddRange(blockedUsers);
            s.BlockedSongs.AddRange(blockedSongs);
            return s;
        }

        // Puts back a captured state into a new engine. Songs the catalogue
        // no longer has are dropped and logged; gift values stay.
        public void Restore(RoomState s)
        {
            if (s == null) {
                throw new ArgumentNullException("s");
            }
            byTitle = catalogue.Songs.Where(x => x.Title != null).GroupBy(x => x.Title).ToDictionary(g => g.Key, g => g.ToList());
            try {
                RestoreKnown(s);
            } finally {
                byTitle = null;
            }
        }

        private void RestoreKnown(RoomState s)
        {
            now = s.Clock;
            nextFreeListIndex = Math.Max(0, s.NextFreeListIndex);
            paused = s.Paused;
            queue.Clear();
            foreach (EntryState e in s.Queue) {
                QueueEntry entry = FromState(e);
                if (entry != null) {
                    queue.Add(entry, false);
                }
            }
            Playing = null;
            if (s.Playing != null) {
                QueueEntry entry = FromState(s.Playing.Entry);
                if (entry != null) {
                    // A real player starts the song again from its beginning.
                    Begin(new PlayingSong(entry, s.Playing.StartedAt, s.Playing.FromFreeList));
                }
            }
            giftValue.Clear();
            foreach (var g in s.Gifts) {
                giftValue[g.Key] = g.Value;
            }
            lastRequestOfViewer.Clear();
            foreach (var c in s.ViewerCooldowns) {
                lastRequestOfViewer[c.Key] = c.Value;
            }
            lastRequestOfSong.Clear();
            foreach (SongTime t in s.SongCooldowns) {
                Song song = SongOf(t.Title, t.Artist);
                if (song != null) {
                    lastRequestOfSong[song] = t.At;
                }
            }
            played.Clear();
            played.AddRange(s.Played.Select(FromState).Where(e => e != null));
            blockedUsers.Clear();
            blockedUsers.UnionWith(s.BlockedUsers.Where(u => u != null));
            blockedSongs.Clear();
            blockedSongs.UnionWith(s.BlockedSongs.Where(t => t != null));
        }

        private void RecordPlayed(PlayingSong p)
        {
            played.Add(p.Entry);
            if (played.Count > PlayedKept) {
                played.RemoveRange(0, played.Count - PlayedKept);
            }
        }

        private static EntryState ToState(QueueEntry e)
        {
            return new EntryState { Title = e.Song.Title, Artist = e.Song.Artist, User = e.User, Paid = e.Paid,
                                    At = e.At };
        }

        private QueueEntry FromState(EntryState e)
        {
            Song song = e == null ? null : SongOf(e.Title, e.Artist);
            if (song == null) {
                if (e != null) {
                    log("State: " + e.Title + " is no longer in the catalogue and was dropped.");
                }
                return null;
            }
            return new QueueEntry(song, e.User ?? "", e.Paid, e.At);
        }

        private Song SongOf(string title, string artist)
        {
            if (title == null) {
                return null;
            }
            List<Song> named;
            Song exact = byTitle == null
                             ? catalogue.Songs.FirstOrDefault(x => x.Title == title && x.Artist == (artist ?? x.Artist))
                             : byTitle.TryGetValue(title, out named)
                                   ? named.FirstOrDefault(x => x.Artist == (artist ?? x.Artist))
                                   : null;
            return exact ?? catalogue.Match(title).Song;
        }
    }
}
