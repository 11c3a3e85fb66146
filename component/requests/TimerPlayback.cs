// Plays a song of the catalogue in simulated time: it lasts its length.
namespace MirovanMusicBLL.Requests
{
    public sealed class TimerPlayback : IPlayback
    {
        private Song song;
        private double startedAt;
        private double pausedAt = -1;

        public void Play(Song s, double at)
        {
            song = s;
            startedAt = at;
            pausedAt = -1;
        }

        public void Stop()
        {
            song = null;
        }

        public void Pause(bool paused, double at)
        {
            if (song == null || paused == (pausedAt >= 0)) {
                return;
            }
            if (paused) {
                pausedAt = at;
            } else {
                startedAt += at - pausedAt;
                pausedAt = -1;
            }
        }

        public double Position(double now)
        {
            if (song == null) {
                return 0;
            }
            return (pausedAt >= 0 ? pausedAt : now) - startedAt;
        }

        public bool HasEnded(double now, out double end, out string failure)
        {
            failure = null;
            end = song == null ? now : startedAt + song.LengthSeconds;
            if (song == null) {
                return true;
            }
            return pausedAt < 0 && now >= end;
        }
    }
}
