// Where the engine's songs come from: the JSON catalogue of the demo and the
// tests, or the streamer's music library. Called on the engine's thread.
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public interface ISongSource
    {
        int Count { get; }

        // What the log calls it: "the song catalogue", "the music library".
        string Name { get; }

        IList<Song> Songs { get; }

        // The song a request's words name; never null.
        SongMatch Match(string query);

        // The timed lyric lines of a song about to play, sorted by time;
        // empty when it has none.
        IList<LyricLine> LyricsOf(Song song);
    }
}
