// The chat commands of the streamer (and the moderators named in the
// component's settings file) and of the viewers, each one or more words
// separated by '|'. component/README.md lists them with their replies.
using System;
using System.Collections.Generic;
using System.Linq;

namespace MirovanMusicBLL.Requests
{
    public enum CommandKind
    {
        Remove,
        Front,
        Pause,
        Resume,
        BlockUser,
        BlockSong,
        Unblock,
        Clear,
        NowPlaying,
        MyRequests,
        Cancel,
    }

    public sealed class CommandWords
    {
        public static readonly IDictionary<CommandKind, string> Defaults = new Dictionary<CommandKind, string> {
            { CommandKind.Remove, "删歌" },          { CommandKind.Front, "顶歌" },
            { CommandKind.Pause, "暂停点歌" },       { CommandKind.Resume, "恢复点歌" },
            { CommandKind.BlockUser, "拉黑" },       { CommandKind.BlockSong, "禁歌" },
            { CommandKind.Unblock, "解禁" },         { CommandKind.Clear, "清空歌单" },
            { CommandKind.NowPlaying, "当前歌曲" },  { CommandKind.MyRequests, "我的点歌" },
            { CommandKind.Cancel, "取消点歌" },
        };

        private readonly Dictionary<CommandKind, List<string>> words = new Dictionary<CommandKind, List<string>>();

        public CommandWords()
        {
            Moderators = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
            foreach (var d in Defaults) {
                Set(d.Key, d.Value);
            }
        }

        // Accounts whose streamer commands count as the streamer's.
        public ISet<string> Moderators { get; private set; }

        // The command in words, for the log.
        public static string Describe(CommandKind kind)
        {
            switch (kind) {
            case CommandKind.Remove:
                return "remove";
            case CommandKind.Front:
                return "move to the front";
            case CommandKind.Pause:
                return "pause requests";
            case CommandKind.Resume:
                return "resume requests";
            case CommandKind.BlockUser:
                return "block a viewer";
            case CommandKind.BlockSong:
                return "block a song";
            case CommandKind.Unblock:
                return "unblock";
            case CommandKind.Clear:
                return "clear the queue";
            case CommandKind.NowPlaying:
                return "now playing";
            case CommandKind.MyRequests:
                return "my requests";
            default:
                return "cancel my request";
            }
        }

        public static bool ForStreamer(CommandKind kind)
        {
            return kind < CommandKind.NowPlaying;
        }

        // Sets the words of a command ("a|b"); empty or "@@@" turns it off.
        public void Set(CommandKind kind, string text)
        {
            words[kind] = RequestRules.SplitCommands(text);
        }

        public string Get(CommandKind kind)
        {
            return string.Join("|", words[kind]);
        }

        // The command that `text` starts with and the rest after it, longest
        // word first; false when it is no command. A word must stand alone or
        // be followed by a space or a colon.
        public bool Match(string text, out CommandKind kind, out string argument)
        {
            string t = (text ?? "").Trim();
            int best = -1;
            kind = CommandKind.Remove;
            argument = null;
            foreach (var k in words) {
                foreach (string w in k.Value) {
                    if (w.Length <= best || !t.StartsWith(w, StringComparison.OrdinalIgnoreCase)) {
                        continue;
                    }
                    if (t.Length > w.Length && " \u3000:：".IndexOf(t[w.Length]) < 0) {
                        continue;
                    }
                    best = w.Length;
                    kind = k.Key;
                    argument = t.Substring(w.Length).Trim(' ', '\u3000', ':', '：');
                }
            }
            return best >= 0;
        }

        public IEnumerable<KeyValuePair<CommandKind, string>> All()
        {
            return words.Select(w => new KeyValuePair<CommandKind, string>(w.Key, string.Join("|", w.Value)));
        }
    }
}
