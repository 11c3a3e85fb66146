// What a room's song-request desk has accepted, as kept on disk: the queue,
// the playing song, each viewer's unspent gift value, the cooldowns, the
// played history and the streamer's blocks and pause. Plain data; the engine
// makes it and takes it back.
using System.Collections.Generic;

namespace MirovanMusicBLL.State
{
    public sealed class SongRef
    {
        public string Title { get; set; }
        public string Artist { get; set; }
    }

    public sealed class EntryState
    {
        public string Title { get; set; }
        public string Artist { get; set; }
        public string User { get; set; }
        public bool Paid { get; set; }
        public double At { get; set; }
    }

    public sealed class PlayingState
    {
        public EntryState Entry { get; set; }
        public double StartedAt { get; set; }
        public bool FromFreeList { get; set; }
    }

    public sealed class SongTime
    {
        public string Title { get; set; }
        public string Artist { get; set; }
        public double At { get; set; }
    }

    public sealed class RoomState
    {
        // Raised whenever the meaning of a field changes; a file of another
        // version is set aside, not guessed at.
        public const int CurrentVersion = 1;

        // The most a state file holds of each part; a file with more was not
        // written by this component and is set aside. Loaded and restored at
        // these bounds within a second (scripts/bench-chat).
        public const int MaxQueue = 500;
        public const int MaxPlayed = 200;
        public const int MaxViewers = 200000;
        public const int MaxSongs = 100000;
        public const int MaxBlocked = 10000;

        public RoomState()
        {
            Version = CurrentVersion;
            Queue = new List<EntryState>();
            Gifts = new Dictionary<string, int>();
            ViewerCooldowns = new Dictionary<string, double>();
            SongCooldowns = new List<SongTime>();
            Played = new List<EntryState>();
            BlockedUsers = new List<string>();
            BlockedSongs = new List<string>();
        }

        public int Version { get; set; }
        // The engine's time reached, in (simulated) seconds of this room.
        public double Clock { get; set; }
        public PlayingState Playing { get; set; }
        public List<EntryState> Queue { get; set; }
        public Dictionary<string, int> Gifts { get; set; }
        public Dictionary<string, double> ViewerCooldowns { get; set; }
        public List<SongTime> SongCooldowns { get; set; }
        // Songs that played (or began to), oldest first, the latest kept.
        public List<EntryState> Played { get; set; }
        public int NextFreeListIndex { get; set; }
        public bool Paused { get; set; }
        public List<string> BlockedUsers { get; set; }
        public List<string> BlockedSongs { get; set; }
    }
}
