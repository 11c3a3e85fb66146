// What a request's words found in the songs: the song (or none), how many
// other songs matched as well, and the closest title when none matched.
namespace MirovanMusicBLL.Requests
{
    public sealed class SongMatch
    {
        public static readonly SongMatch None = new SongMatch(null, 0, null);

        public SongMatch(Song song, int others, Song suggestion)
        {
            Song = song;
            Others = others;
            Suggestion = suggestion;
        }

        // Null when nothing matched.
        public Song Song { get; private set; }
        // Other songs that matched as well as Song; it was picked as the best.
        public int Others { get; private set; }
        // When nothing matched: the song whose title comes closest, or null.
        public Song Suggestion { get; private set; }
    }
}
