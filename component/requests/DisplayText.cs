// The texts a streamer's viewers see on the line. Every character is one the
// Chinese ANSI code page (936) can carry, since the line reaches the plug-in
// in the system's ANSI code page.
using System.Collections.Generic;
using System.Globalization;

namespace MirovanMusicBLL.Requests
{
    public static class DisplayText
    {
        public const string Gap = "　　";
        // A request refused because the room's state can't be written.
        public const string UnsavedRequest = "× 暂时无法记录点歌";
        // Any other answer withheld for the same reason.
        public const string UnsavedCommand = "× 暂时无法记录，请稍后再试";
        // Shown after the line while the state can't be written.
        public const string UnsavedWarning = "【注意】点歌记录无法保存，暂停接受点歌";
        public const string IdleHint = "【点歌台】发送“点歌 歌名”即可点歌";

        public static string Line(RequestRules rules, PlayingSong playing, string lyric, RequestQueue queue,
                                  string notice)
        {
            return Line(rules, playing, lyric, queue, notice, null);
        }

        // playerTrouble: the player's program when it can't be started (the
        // songs wait), else null.
        public static string Line(RequestRules rules, PlayingSong playing, string lyric, RequestQueue queue,
                                  string notice, string playerTrouble)
        {
            var parts = new List<string>();
            if (playerTrouble != null) {
                parts.Add(NoPlayer(playerTrouble));
            } else if (rules.ShowPlaying) {
                parts.Add(playing == null ? IdleHint : "【正在播放】" + Short(playing.Entry.Song) + By(playing));
            }
            if (playerTrouble == null && rules.ShowLyrics && playing != null && !string.IsNullOrEmpty(lyric)) {
                parts.Add("～" + lyric + "～");
            }
            if (rules.ShowNext && queue.Count > 0) {
                string more = queue.Count > 1 ? string.Format(CultureInfo.InvariantCulture, " 等 {0} 首", queue.Count)
                                              : "";
                parts.Add("【下一首】" + Short(queue.Peek().Song) + more);
            }
            if (rules.ShowOrder && notice != null) {
                parts.Add(notice);
            }
            return string.Join(Gap, parts);
        }

        // The on-air answer to a request.
        public static string Outcome(RequestOutcome o, RequestRules rules)
        {
            switch (o.Result) {
            case RequestResult.Accepted:
                string how = o.Paid ? "送礼点歌" : "点歌";
                string place = o.Position == 0
                                   ? "，马上播放"
                                   : string.Format(CultureInfo.InvariantCulture, "，排第 {0} 位", o.Position);
                string others = o.Others > 0
                                    ? string.Format(CultureInfo.InvariantCulture, "（同名 {0} 首，选了{1}）", o.Others + 1,
                                                    o.Song.Artist.Length > 0 ? o.Song.Artist + "的" : "第一首")
                                    : "";
                return "√ " + o.User + " " + how + Short(o.Song) + others + place;
            case RequestResult.NoTitle:
                return "× " + o.User + "：请在“点歌”后写上歌名";
            case RequestResult.UnknownSong:
                if (o.LoadingProgress >= 0) {
                    // The song may be among the files not read yet.
                    return string.Format(CultureInfo.InvariantCulture, "× 曲库还在加载（已读 {0} 个文件），《{1}》请稍后再点",
                                         o.LoadingProgress, o.Query);
                }
                if (o.ArtistSongs != null && o.ArtistSongs.Count > 0) {
                    return ArtistSongs(o);
                }
                return "× 曲库里没有《" + o.Query + "》" +
                       (o.Suggestion != null ? "，是要点" + Short(o.Suggestion) + "吗？" : "");
            case RequestResult.TooLong:
                return string.Format(CultureInfo.InvariantCulture, "× {0}超过 {1} 分钟，换一首吧", Short(o.Song),
                                     rules.MaxLengthSeconds / 60);
            case RequestResult.AlreadyListed:
                return "× " + Short(o.Song) + "已经在歌单里了";
            case RequestResult.WaitingLimit:
                return string.Format(CultureInfo.InvariantCulture, "× {0} 已有 {1} 首在排队，请稍候", o.User,
                                     rules.WaitingPerViewer);
            case RequestResult.CoolingDown:
                return rules.Cooldown == CooldownMode.PerSong
                           ? string.Format(CultureInfo.InvariantCulture, "× {0}刚被点过，{1} 秒后再点",
                                           Short(o.Song), o.SecondsLeft)
                           : string.Format(CultureInfo.InvariantCulture, "× {0} 点歌冷却中，还需 {1} 秒", o.User,
                                           o.SecondsLeft);
            case RequestResult.NeedsGift:
                return string.Format(CultureInfo.InvariantCulture, "× {0} 点{1}需送价值 {2} 的礼物（还差 {3}）",
                                     o.User, Short(o.Song), o.Price, o.Price - o.Balance);
            case RequestResult.Paused:
                return "× 主播暂停了点歌";
            case RequestResult.BlockedUser:
                return "× " + o.User + " 不能点歌";
            case RequestResult.BlockedSong:
                return "× " + Short(o.Song) + "不能点";
            case RequestResult.QueueFull:
                return string.Format(CultureInfo.InvariantCulture, "× 歌单已满（{0} 首），请稍后再点",
                                     SongRequestEngine.MaxWaiting);
            case RequestResult.Unsaved:
                return UnsavedRequest;
            default:
                return "";
            }
        }

        // Words that name an artist: a few of their songs, to be asked for by
        // name.
        private static string ArtistSongs(RequestOutcome o)
        {
            var titles = new System.Text.StringBuilder();
            foreach (Song s in o.ArtistSongs) {
                titles.Append(Short(s));
            }
            return string.Format(CultureInfo.InvariantCulture, "× {0} 的歌有 {1} 首：{2}{3}，点歌请写歌名", o.Artist,
                                 o.ArtistSongCount, titles, o.ArtistSongCount > o.ArtistSongs.Count ? "等" : "");
        }

        // No song plays because the player can't be started.
        public static string NoPlayer(string program)
        {
            return "【没有在播放】播放器无法启动：" + program + "（请安装 mpv，或在设置文件里把 player 设为播放器的完整路径）";
        }

        // A song the player could not play, skipped.
        public static string Unplayable(PlayingSong p)
        {
            return "× " + Short(p.Entry.Song) + "无法播放，已跳过";
        }

        public static string Skipped(PlayingSong p, string user, bool byHost)
        {
            return byHost ? "→ 主播切歌：" + Short(p.Entry.Song) : "→ " + user + " 切掉了" + Short(p.Entry.Song);
        }

        private static string Short(Song s)
        {
            return "《" + s.Title + "》";
        }

        private static string By(PlayingSong p)
        {
            return p.FromFreeList ? "· 歌单" : "· " + p.Entry.User + "点播";
        }
    }
}
