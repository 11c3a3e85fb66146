// The texts of the overlay's views (notification code 2): each a part of the
// line on its own, for a source that shows only that part. Every character is
// one the Chinese ANSI code page (936) can carry.
using System.Collections.Generic;
using System.Globalization;

namespace MirovanMusicBLL.Requests
{
    public static class ViewText
    {
        public const string NowPlaying = "nowplaying";
        public const string Next = "next";
        public const string Lyrics = "lyrics";
        public const string Feedback = "feedback";

        // The most requests the queue view lists, whatever next_info says.
        public const int MaxNext = 20;
        public const string QueueTitle = "【点歌队列】";

        // The four views of the engine's state now, in a fixed order.
        public static IList<KeyValuePair<string, string>> All(SongRequestEngine engine)
        {
            return new[] {
                View(NowPlaying, engine.PlayerTrouble != null ? DisplayText.NoPlayer(engine.PlayerTrouble)
                                                              : Playing(engine.Playing)),
                View(Next, Queue(engine.Queue, engine.Rules.NextCount)),
                View(Lyrics, engine.Playing == null ? "" : LyricLines(engine.PlayingLyrics, engine.PlayingPosition)),
                View(Feedback, engine.ShownNotice ?? ""),
            };
        }

        public static string Playing(PlayingSong playing)
        {
            if (playing == null) {
                return DisplayText.IdleHint;
            }
            return "【正在播放】《" + playing.Entry.Song.Title + "》" +
                   (playing.FromFreeList ? "· 歌单" : "· " + playing.Entry.User + "点播");
        }

        // A title line, then the next `count` requests, one a line, and how
        // many more wait.
        public static string Queue(RequestQueue queue, int count)
        {
            if (count <= 0) {
                return "";
            }
            if (queue.Count == 0) {
                return QueueTitle + "暂无点歌";
            }
            int shown = System.Math.Min(System.Math.Min(count, MaxNext), queue.Count);
            var lines = new List<string> { QueueTitle };
            // Numbers of one width, so that the titles line up: with ten or
            // more shown, 01. to 09. (digits are of one width in the fonts a
            // line uses; no space of a digit's width is in code page 936).
            string number = shown >= 10 ? "{0:D2}" : "{0}";
            for (int i = 0; i < shown; ++i) {
                QueueEntry e = queue.Entries[i];
                lines.Add(string.Format(CultureInfo.InvariantCulture, number + ". 《{1}》· {2}{3}", i + 1,
                                        e.Song.Title, e.User, e.Paid ? " 送礼" : ""));
            }
            if (queue.Count > shown) {
                lines.Add(string.Format(CultureInfo.InvariantCulture, "…… 还有 {0} 首", queue.Count - shown));
            }
            return string.Join("\n", lines);
        }

        // The lyric line being sung and, on a second line, the one after it;
        // empty when nothing plays or the song has no line yet.
        public static string LyricLines(PlayingSong playing, double now)
        {
            if (playing == null) {
                return "";
            }
            return LyricLines(playing.Entry.Song.Lyrics, now - playing.StartedAt);
        }

        // The same for lyrics `secondsIn` seconds into their song.
        public static string LyricLines(IList<LyricLine> lyrics, double secondsIn)
        {
            int current = -1;
            for (int i = 0; i < lyrics.Count && lyrics[i].At <= secondsIn; ++i) {
                current = i;
            }
            if (current < 0) {
                return "";
            }
            string text = lyrics[current].Text;
            return current + 1 < lyrics.Count ? text + "\n" + lyrics[current + 1].Text : text;
        }

        private static KeyValuePair<string, string> View(string name, string text)
        {
            return new KeyValuePair<string, string>(name, text);
        }
    }
}
