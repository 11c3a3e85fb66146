// What became of one song request.
namespace MirovanMusicBLL.Requests
{
    public enum RequestResult
    {
        Accepted,
        NoTitle,
        UnknownSong,
        TooLong,
        AlreadyListed,
        WaitingLimit,
        CoolingDown,
        NeedsGift,
        Paused,
        BlockedUser,
        BlockedSong,
        // The queue holds the most requests it may hold.
        QueueFull,
        // The room's state could not be written, so nothing new is taken.
        Unsaved,
    }

    public sealed class RequestOutcome
    {
        public RequestResult Result { get; set; }
        public string User { get; set; }
        // Where the songs were looked for, as the log names it.
        public string Source { get; set; }
        // The text after the request word, as typed.
        public string Query { get; set; }
        // Null unless the catalogue knows the song.
        public Song Song { get; set; }
        // Other songs that matched as well; Song was picked as the best.
        public int Others { get; set; }
        // UnknownSong: the closest title, when one is close.
        public Song Suggestion { get; set; }
        // UnknownSong for words that name an artist: the artist, a few of
        // their songs and how many there are.
        public string Artist { get; set; }
        public System.Collections.Generic.IList<Song> ArtistSongs { get; set; }
        public int ArtistSongCount { get; set; }
        // UnknownSong while the library is still being read: the files looked
        // at so far; -1 once it is complete.
        public int LoadingProgress { get; set; } = -1;
        // Accepted: the place in the queue (1 = next; 0 = plays at once).
        public int Position { get; set; }
        // Accepted: paid for with gifts.
        public bool Paid { get; set; }
        // CoolingDown: whole seconds left, rounded up.
        public int SecondsLeft { get; set; }
        // NeedsGift: the price and the viewer's gift value so far.
        public int Price { get; set; }
        public int Balance { get; set; }

        public bool Accepted
        {
            get { return Result == RequestResult.Accepted; }
        }
    }
}
