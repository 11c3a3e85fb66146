// What the room's owner needs of the desk beyond its rules: going back to
// the state last kept on disk when later decisions could not be kept, and
// when the line changes next by itself, so that the owner sleeps until then.
using System;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL.Requests
{
    public sealed partial class SongRequestEngine
    {
        // Goes back to `kept`, the state last written, with `notice` on the
        // line: every decision since is undone. The song playing goes on when
        // it is the one kept, so the player is not started again; the time
        // stays where it was.
        public void RollBack(RoomState kept, string notice)
        {
            if (kept == null) {
                throw new ArgumentNullException("kept");
            }
            double was = now;
            PlayingSong playing = Playing;
            var lyrics = playingLyrics;
            bool same = playing != null && kept.Playing != null && kept.Playing.Entry != null &&
                        kept.Playing.Entry.Title == playing.Entry.Song.Title &&
                        kept.Playing.Entry.User == playing.Entry.User &&
                        kept.Playing.StartedAt == playing.StartedAt &&
                        kept.Playing.FromFreeList == playing.FromFreeList;
            PlayingState keptPlaying = kept.Playing;
            var copy = new RoomState {
                Version = kept.Version,
                Clock = kept.Clock,
                Playing = same ? null : keptPlaying,
                Queue = kept.Queue,
                Gifts = kept.Gifts,
                ViewerCooldowns = kept.ViewerCooldowns,
                SongCooldowns = kept.SongCooldowns,
                Played = kept.Played,
                NextFreeListIndex = kept.NextFreeListIndex,
                Paused = kept.Paused,
                BlockedUsers = kept.BlockedUsers,
                BlockedSongs = kept.BlockedSongs,
            };
            Restore(copy);
            if (same) {
                Playing = playing;
                playingLyrics = lyrics;
            } else if (Playing == null && playing != null) {
                playback.Stop();
            }
            now = Math.Max(was, now);
            Notice(notice);
        }

        // A gift that came with a message the desk did not decide (a request
        // refused before it was looked at): its value counts as any gift's.
        public void AddGift(string user, int gift)
        {
            if (gift <= 0) {
                return;
            }
            giftValue[user] = GiftValueOf(user) + gift;
            log(LogText.Gift(user, gift, GiftValueOf(user)));
        }

        // The earliest time after Now at which the line or a view changes
        // without a message: the notice's end, the playing song's next lyric
        // line and its end (as far as its position tells). Infinity when none.
        // An early answer costs a look; a late one would be a fault.
        public double NextChangeAt()
        {
            double next = double.PositiveInfinity;
            if (notice != null && now - noticeAt < NoticeSeconds) {
                next = noticeAt + NoticeSeconds;
            }
            if (Playing == null) {
                return next;
            }
            double position = PlayingPosition;
            // A song past its known length (a player's own timing) ends when
            // the player says so: only times still ahead count.
            if (Playing.Entry.Song.LengthSeconds > position) {
                next = Math.Min(next, now + (Playing.Entry.Song.LengthSeconds - position));
            }
            foreach (LyricLine l in playingLyrics) {
                if (l.At > position) {
                    next = Math.Min(next, now + (l.At - position));
                    break;
                }
            }
            return next;
        }
    }
}
