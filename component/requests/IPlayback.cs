// What plays the engine's songs: a timer for the simulated catalogue, a real
// player for files. The engine calls it on its own thread, with its own
// clock's time (seconds, always moving forward).
namespace MirovanMusicBLL.Requests
{
    public interface IPlayback
    {
        // Begins the song at time `at`, in place of whatever played.
        void Play(Song song, double at);

        // Ends what plays (a skip, a cut, or nothing left to play).
        void Stop();

        // Holds or resumes the playing song at time `at`.
        void Pause(bool paused, double at);

        // Seconds into the playing song at time `now`.
        double Position(double now);

        // Whether the song of the last Play has ended by `now`. Then `end` is
        // when it ended, and `failure` why, when it could not be played to its
        // end (null when it could).
        bool HasEnded(double now, out double end, out string failure);
    }
}
