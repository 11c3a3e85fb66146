// What a request's words found in the songs: the song (or none), how many
// other songs matched as well, and the closest title when none matched; or,
// for words that name an artist, a few of that artist's songs.
using System.Collections.Generic;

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
            ArtistSongs = new List<Song>();
            LoadingProgress = -1;
        }

        // Null when nothing matched.
        public Song Song { get; private set; }
        // Other songs that matched as well as Song; it was picked as the best.
        public int Others { get; private set; }
        // When nothing matched: the song whose title comes closest, or null.
        public Song Suggestion { get; private set; }
        // When the words name an artist and no song: the artist as the
        // library writes it, a few of their songs and how many there are.
        public string Artist { get; private set; }
        public IList<Song> ArtistSongs { get; private set; }
        public int ArtistSongCount { get; private set; }
        // When nothing matched while the library is still being read: how
        // many files were looked at so far; -1 when the library is complete.
        public int LoadingProgress { get; private set; }

        public static SongMatch ForArtist(string artist, IList<Song> songs, int count)
        {
            return new SongMatch(null, 0, null) { Artist = artist, ArtistSongs = songs, ArtistSongCount = count,
                                                  LoadingProgress = -1 };
        }

        // This answer, marked as given before the library was complete.
        public SongMatch WhileLoading(int progress)
        {
            return new SongMatch(Song, Others, Suggestion) { Artist = Artist, ArtistSongs = ArtistSongs,
                                                             ArtistSongCount = ArtistSongCount,
                                                             LoadingProgress = progress };
        }
    }
}
