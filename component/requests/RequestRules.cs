// The song-request rules a streamer chose, read from the source settings of
// the "Set:" message. component/README.md explains each setting.
using System;
using System.Collections.Generic;
using System.Linq;

namespace MirovanMusicBLL.Requests
{
    public enum CooldownMode
    {
        None = 0,
        PerViewer = 1,
        PerSong = 2,
    }

    public sealed class RequestRules
    {
        public const string NoCommand = "@@@";
        public const string RequestWord = "点歌";

        public RequestRules()
        {
            FreeList = new List<string>();
            HostCommands = new List<string>();
            ViewerCommands = new List<string>();
            Commands = new CommandWords();
            ShowPlaying = ShowNext = ShowOrder = ShowLyrics = true;
            NextCount = 1;
        }

        public bool UseFreeList { get; set; }
        public IList<string> FreeList { get; set; }
        public bool PaidBeforeFree { get; set; }
        public bool PlayFreeListWhenIdle { get; set; }
        // Songs one viewer may have waiting at once; 0 for no limit.
        public int WaitingPerViewer { get; set; }
        public CooldownMode Cooldown { get; set; }
        public int CooldownSeconds { get; set; }
        // Gift value a request costs; 0 for free requests.
        public int Price { get; set; }
        // Longest song in seconds; 0 for no limit.
        public int MaxLengthSeconds { get; set; }
        public bool ShowPlaying { get; set; }
        public bool ShowNext { get; set; }
        public bool ShowOrder { get; set; }
        public bool ShowLyrics { get; set; }
        // How many requests the queue view (`next`) lists: next_info, which
        // also switches the next song on the line.
        public int NextCount { get; set; }
        // Skip commands: of the streamer (the playing song), of viewers (the
        // playing song when they requested it).
        public IList<string> HostCommands { get; set; }
        public IList<string> ViewerCommands { get; set; }
        // The other commands of the streamer and the viewers.
        public CommandWords Commands { get; set; }

        public bool IsFree(Song song)
        {
            return Price <= 0 || (UseFreeList && InFreeList(song));
        }

        public bool InFreeList(Song song)
        {
            // Compared as requests are: in one width and case, letters and
            // digits only; the list's keys are made once per list.
            if (freeKeys == null || !ReferenceEquals(freeKeysOf, FreeList) || freeKeysCount != FreeList.Count) {
                freeKeys = new HashSet<string>(FreeList.Select(SongKey.Of), StringComparer.Ordinal);
                freeKeysOf = FreeList;
                freeKeysCount = FreeList.Count;
            }
            return freeKeys.Contains(SongKey.Of(song.Title));
        }

        private HashSet<string> freeKeys;
        private IList<string> freeKeysOf;
        private int freeKeysCount;

        public static RequestRules FromSettings(ComponentSettings s)
        {
            return new RequestRules {
                UseFreeList = s.UseFreeList != 0,
                FreeList = SplitList(s.FreeList),
                PaidBeforeFree = s.FreeCut != 0,
                PlayFreeListWhenIdle = s.FreePlayMode != 0,
                WaitingPerViewer = Math.Max(0, s.LimitMode),
                Cooldown = s.ColdMode == 1   ? CooldownMode.PerViewer
                           : s.ColdMode == 2 ? CooldownMode.PerSong
                                             : CooldownMode.None,
                CooldownSeconds = Math.Max(0, s.ColdSecond),
                Price = Math.Max(0, s.OrderPrice),
                MaxLengthSeconds = s.IsMusicLength != 0 && s.MusicLength > 0 ? s.MusicLength * 60 : 0,
                ShowPlaying = s.PlayingInfo != 0,
                ShowNext = s.NextInfo != 0,
                NextCount = Math.Max(0, s.NextInfo),
                ShowOrder = s.OrderInfo != 0,
                ShowLyrics = s.Lyrics != 0,
                HostCommands = SplitCommands(s.HostMethod),
                ViewerCommands = SplitCommands(s.UserMethod),
            };
        }

        // Titles separated by | , ; 、 or new lines (ASCII or full-width).
        public static List<string> SplitList(string text)
        {
            return (text ?? "")
                .Split(new[] { '|', ',', '，', ';', '；', '、', '\n', '\r' }, StringSplitOptions.RemoveEmptyEntries)
                .Select(t => t.Trim())
                .Where(t => t.Length > 0)
                .ToList();
        }

        // Command words separated by |; "@@@" (or nothing) means none.
        public static List<string> SplitCommands(string text)
        {
            return (text ?? "")
                .Split('|')
                .Select(t => t.Trim())
                .Where(t => t.Length > 0 && t != NoCommand)
                .ToList();
        }
    }
}
