// The engine's lines for the host log, in one wording: each line is one
// sentence that begins with a capital letter and ends with a full stop, and
// says in words what happened and why (never a bare enum name). Notifier.Log
// puts the component's name before each line.
// Songs are named "Title - Artist", viewers by their chat name.
using System.Globalization;

namespace MirovanMusicBLL.Requests
{
    public static class LogText
    {
        public static string NowPlaying(PlayingSong p)
        {
            return "Now playing " + Describe(p) + ".";
        }

        public static string Finished(PlayingSong p)
        {
            return "Finished " + Describe(p) + ".";
        }

        public static string CutForRequest(PlayingSong p)
        {
            return "Stopped " + Describe(p) + " for a request.";
        }

        public static string Unplayable(PlayingSong p, string why)
        {
            return "Could not play " + Describe(p) + ": " + why + "; skipped.";
        }

        public static string SkippedByHost(PlayingSong p)
        {
            return "Skipped by the streamer: " + Describe(p) + ".";
        }

        public static string SkippedByViewer(PlayingSong p)
        {
            return "Skipped by its requester: " + Describe(p) + ".";
        }

        // A viewer's skip command that skips nothing.
        public static string SkipRefused(string user, PlayingSong playing)
        {
            string why = playing == null            ? "nothing is playing"
                         : playing.FromFreeList     ? "the song playing is from the free list"
                                                    : "the song playing was requested by " + playing.Entry.User;
            return "Skip by " + user + " refused: " + why + ".";
        }

        public static string Gift(string user, int sent, int unspent)
        {
            return string.Format(CultureInfo.InvariantCulture, "Gift from {0}: value {1}, unspent {2}.", user, sent,
                                 unspent);
        }

        // What became of a request, and why.
        public static string Outcome(RequestOutcome o, RequestRules rules)
        {
            string song = o.Song != null ? o.Song.ToString() : "\"" + o.Query + "\"";
            if (o.Others > 0) {
                song += string.Format(CultureInfo.InvariantCulture, " (the best of {0} songs by that name)",
                                      o.Others + 1);
            }
            string head = "Request by " + o.User + (o.Result == RequestResult.NoTitle ? "" : " for " + song);
            switch (o.Result) {
            case RequestResult.Accepted:
                return head + (o.Paid ? " accepted, paid with gifts" : " accepted, free") +
                       (o.Position == 0 ? ", playing now."
                                        : string.Format(CultureInfo.InvariantCulture, ", place {0} in the queue.",
                                                        o.Position));
            case RequestResult.NoTitle:
                return head + " refused: no title after the request word.";
            case RequestResult.UnknownSong:
                string where = o.Source ?? "the song catalogue";
                if (o.LoadingProgress >= 0) {
                    return head + string.Format(CultureInfo.InvariantCulture,
                                                " refused: {0} has no such song among the {1} files read so far; it is still being read.",
                                                where, o.LoadingProgress);
                }
                if (o.ArtistSongs != null && o.ArtistSongs.Count > 0) {
                    return head + string.Format(CultureInfo.InvariantCulture,
                                                " refused: it names the artist {0}, not a song; {1} offered of {2}: {3}.",
                                                o.Artist, Songs(o.ArtistSongs.Count), o.ArtistSongCount,
                                                string.Join(", ", o.ArtistSongs));
                }
                return head + " refused: " + where + " has no such song" +
                       (o.Suggestion != null ? "; the closest is " + o.Suggestion + "." : ".");
            case RequestResult.TooLong:
                return head + string.Format(CultureInfo.InvariantCulture,
                                            " refused: longer than the limit of {0} minutes.",
                                            Minutes(rules.MaxLengthSeconds));
            case RequestResult.AlreadyListed:
                return head + " refused: already playing or waiting.";
            case RequestResult.WaitingLimit:
                return head + string.Format(CultureInfo.InvariantCulture,
                                            " refused: {0} already has {1} waiting, the most a viewer may have.",
                                            o.User, Songs(rules.WaitingPerViewer));
            case RequestResult.CoolingDown:
                return head + string.Format(CultureInfo.InvariantCulture,
                                            rules.Cooldown == CooldownMode.PerSong
                                                ? " refused: the song cools down for {0} more seconds."
                                                : " refused: the viewer cools down for {0} more seconds.",
                                            o.SecondsLeft);
            case RequestResult.NeedsGift:
                return head + string.Format(CultureInfo.InvariantCulture,
                                            " refused: it costs gift value {0}, and {1} has {2}.", o.Price, o.User,
                                            o.Balance);
            case RequestResult.Paused:
                return head + " refused: the streamer paused requests.";
            case RequestResult.BlockedUser:
                return head + " refused: the streamer blocked this viewer.";
            case RequestResult.BlockedSong:
                return head + " refused: the streamer blocked this song.";
            case RequestResult.QueueFull:
                return head + string.Format(CultureInfo.InvariantCulture, " refused: the queue is full ({0} songs).",
                                            SongRequestEngine.MaxWaiting);
            case RequestResult.Unsaved:
                return head + " refused: the room's state file can't be written.";
            default:
                return head + " refused.";
            }
        }

        // text as a sentence: a full stop is added unless it ends with one
        // (or with a question or exclamation mark).
        public static string Sentence(string text)
        {
            string t = (text ?? "").TrimEnd();
            return t.Length > 0 && ".?!".IndexOf(t[t.Length - 1]) >= 0 ? t : t + ".";
        }

        private static string Describe(PlayingSong p)
        {
            return p.Entry.Song + (p.FromFreeList ? " from the free list" : ", requested by " + p.Entry.User);
        }

        private static string Minutes(int seconds)
        {
            return (seconds / 60.0).ToString("0.##", CultureInfo.InvariantCulture);
        }

        private static string Songs(int count)
        {
            return count == 1 ? "1 song" : count.ToString(CultureInfo.InvariantCulture) + " songs";
        }
    }
}
