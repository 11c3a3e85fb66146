// The chat commands of the desk: the streamer's (and the named moderators')
// control of the queue, and the viewers' questions about it. Each command is
// logged and answered through Reply.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;

namespace MirovanMusicBLL.Requests
{
    public sealed partial class SongRequestEngine
    {
        private readonly HashSet<string> blockedUsers = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
        // Titles, normalized as TextMatch compares them.
        private readonly HashSet<string> blockedSongs = new HashSet<string>(StringComparer.Ordinal);
        private bool paused;

        // Receives each answer to a message (a request or a command) meant
        // for the chat; null sends none.
        public Action<ChatMessage, string> Reply { get; set; }

        // New rules from a later "start" for the same room; the queue and
        // everything accepted stay.
        public void UseRules(RequestRules next)
        {
            if (next == null) {
                throw new ArgumentNullException("next");
            }
            rules = next;
        }

        public bool Paused
        {
            get { return paused; }
        }

        public bool IsBlocked(string user)
        {
            return blockedUsers.Contains(user ?? "");
        }

        private bool MayControl(ChatMessage m)
        {
            // The moderators of the settings file count only by an account
            // the chat vouches for; a nick anyone can take is no account.
            return m.FromHost || (m.Trust & Chat.ChatTrust.Moderator) != 0 ||
                   ((m.Trust & Chat.ChatTrust.Account) != 0 && rules.Commands.Moderators.Contains(m.Account));
        }

        // Runs the message as a command when it is one the sender may use;
        // false for every other message.
        private bool TryCommand(ChatMessage m)
        {
            CommandKind kind;
            string arg;
            if (!rules.Commands.Match(m.Text, out kind, out arg)) {
                return false;
            }
            if (CommandWords.ForStreamer(kind) && !MayControl(m)) {
                log("Command by " + m.User + " refused: " + CommandWords.Describe(kind) + " is for the streamer and the moderators.");
                return true;
            }
            RunAndAnswer(kind, arg, m);
            return true;
        }

        // Runs a command its sender may use, logs it and answers it: the one
        // way the streamer's commands take, from the chat or from the
        // streamer's own controls.
        private void RunAndAnswer(CommandKind kind, string arg, ChatMessage m)
        {
            string answer = RunCommand(kind, arg, m);
            log("Command " + CommandWords.Describe(kind) + " by " + m.User + (arg.Length > 0 ? " (" + arg + ")" : "") + ": " + answer + ".");
            Answer(m, answer);
            Remember(AnswerKind.Command, m.User, answer);
        }

        private string RunCommand(CommandKind kind, string arg, ChatMessage m)
        {
            switch (kind) {
            case CommandKind.Remove: {
                QueueEntry e = FindWaiting(arg);
                if (e == null) {
                    return NotWaiting(arg);
                }
                TakeOut(e);
                return "已删除" + Title(e.Song) + "（" + e.User + " 点的）";
            }
            case CommandKind.Front: {
                QueueEntry e = FindWaiting(arg);
                if (e == null) {
                    return NotWaiting(arg);
                }
                queue.MoveToFront(e);
                return Title(e.Song) + "移到了第 1 位";
            }
            case CommandKind.Pause:
                paused = true;
                return "点歌已暂停";
            case CommandKind.Resume:
                paused = false;
                return "点歌已恢复";
            case CommandKind.BlockUser:
                if (arg.Length == 0) {
                    return "请写上要拉黑的用户名";
                }
                blockedUsers.Add(arg);
                return "已禁止 " + arg + " 点歌";
            case CommandKind.BlockSong: {
                Song song = catalogue.Match(arg).Song;
                if (song == null) {
                    return "曲库里没有《" + arg + "》";
                }
                blockedSongs.Add(TextMatch.Normalize(song.Title));
                return "已禁点" + Title(song);
            }
            case CommandKind.Unblock: {
                Song song = catalogue.Match(arg).Song;
                bool any = blockedUsers.Remove(arg) | (song != null && blockedSongs.Remove(TextMatch.Normalize(song.Title)));
                return any ? "已解禁 " + arg : arg + " 没有被禁";
            }
            case CommandKind.Clear: {
                int count = queue.Count;
                foreach (QueueEntry e in queue.Entries.ToList()) {
                    TakeOut(e);
                }
                return string.Format(CultureInfo.InvariantCulture, "歌单已清空（{0} 首）", count);
            }
            case CommandKind.NowPlaying:
                if (PlayerTrouble != null) {
                    return "现在没有歌在播放：播放器 " + PlayerTrouble + " 无法启动";
                }
                if (Playing == null) {
                    return "现在没有歌在播放";
                }
                return "正在播放" + Title(Playing.Entry.Song) + " - " + Playing.Entry.Song.Artist +
                       (Playing.FromFreeList ? "（歌单）" : "（" + Playing.Entry.User + " 点的）");
            case CommandKind.MyRequests: {
                var mine = queue.Entries.Select((e, i) => new { e, place = i + 1 })
                               .Where(p => p.e.User == m.User)
                               .Select(p => string.Format(CultureInfo.InvariantCulture, "第 {0} 位{1}", p.place,
                                                          Title(p.e.Song)))
                               .ToList();
                return mine.Count == 0 ? m.User + " 没有在排队的歌" : m.User + "：" + string.Join("，", mine);
            }
            case CommandKind.Cancel: {
                QueueEntry e = queue.Entries.LastOrDefault(x => x.User == m.User);
                if (e == null) {
                    return m.User + " 没有在排队的歌";
                }
                TakeOut(e);
                return m.User + " 取消了" + Title(e.Song);
            }
            default:
                return "";
            }
        }

        // A waiting request by its place ("2") or its title.
        private QueueEntry FindWaiting(string arg)
        {
            int place;
            if (int.TryParse(arg, NumberStyles.None, CultureInfo.InvariantCulture, out place)) {
                return place >= 1 && place <= queue.Count ? queue.Entries[place - 1] : null;
            }
            Song song = catalogue.Match(arg).Song;
            return song == null ? null : queue.Entries.FirstOrDefault(e => ReferenceEquals(e.Song, song));
        }

        // Takes a request out unplayed; a paid one gives its price back.
        private void TakeOut(QueueEntry e)
        {
            queue.Remove(e);
            if (e.Paid) {
                giftValue[e.User] = GiftValueOf(e.User) + rules.Price;
            }
        }

        private bool SongBlocked(Song song)
        {
            return blockedSongs.Contains(TextMatch.Normalize(song.Title));
        }

        private void Answer(ChatMessage m, string text)
        {
            Action<ChatMessage, string> reply = Reply;
            if (reply != null && !string.IsNullOrEmpty(text)) {
                reply(m, "@" + m.User + " " + text);
            }
        }

        private static string NotWaiting(string arg)
        {
            return arg.Length == 0 ? "请写上歌名或排位" : "歌单里没有 " + arg;
        }

        private static string Title(Song s)
        {
            return "《" + s.Title + "》";
        }
    }
}
