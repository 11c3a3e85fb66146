// One IRC protocol line taken apart: message tags, prefix, command and
// parameters (RFC 1459 framing with IRCv3 message tags). Parsing is pure and
// defensive: a line that does not follow the grammar gives null and a reason,
// never an exception.
//
//   @badges=moderator/1;display-name=Ann :ann!ann@host PRIVMSG #room :hello
using System;
using System.Collections.Generic;
using System.Text;

namespace MirovanMusicBLL.Chat
{
    public sealed class IrcLine
    {
        // Longest line, CR LF included, without its tags (RFC 1459 §2.3).
        public const int MaxLineBytes = 512;
        // Longest tag section a server may send (IRCv3 message-tags).
        public const int MaxTagBytes = 8191;
        // RFC 1459 allows 15 parameters; more is a malformed line.
        public const int MaxParams = 15;

        private static readonly IDictionary<string, string> NoTags =
            new Dictionary<string, string>(StringComparer.Ordinal);

        private IrcLine(IDictionary<string, string> tags, string prefix, string command, IList<string> parameters)
        {
            Tags = tags;
            Prefix = prefix;
            Command = command;
            Params = parameters;
        }

        public IDictionary<string, string> Tags { get; private set; }
        // The source without its ':'; null when the line has none.
        public string Prefix { get; private set; }
        // Upper case for words; three digits for numeric replies.
        public string Command { get; private set; }
        public IList<string> Params { get; private set; }

        // The nickname of the prefix (before '!' or '@'); null without one.
        public string Nick
        {
            get {
                if (Prefix == null) {
                    return null;
                }
                int end = Prefix.IndexOfAny(new[] { '!', '@' });
                return end < 0 ? Prefix : Prefix.Substring(0, end);
            }
        }

        public string Tag(string key)
        {
            string value;
            return Tags.TryGetValue(key, out value) ? value : null;
        }

        public string Param(int index)
        {
            return index < Params.Count ? Params[index] : null;
        }

        // Parses one line without its CR LF. Returns null with `error` set for
        // a line that is empty, has a NUL, CR or LF inside, an empty prefix,
        // no command, a command that is neither a word nor three digits, or
        // too many parameters.
        public static IrcLine Parse(string line, out string error)
        {
            error = null;
            if (line == null || line.Length == 0) {
                error = "empty line";
                return null;
            }
            if (line.IndexOfAny(new[] { '\0', '\r', '\n' }) >= 0) {
                error = "NUL, CR or LF inside the line";
                return null;
            }
            int at = 0;
            IDictionary<string, string> tags = NoTags;
            if (line[0] == '@') {
                int end = line.IndexOf(' ');
                if (end < 0) {
                    error = "tags without a command";
                    return null;
                }
                tags = ParseTags(line.Substring(1, end - 1));
                at = SkipSpaces(line, end);
            }
            string prefix = null;
            if (at < line.Length && line[at] == ':') {
                int end = line.IndexOf(' ', at);
                if (end < 0) {
                    error = "prefix without a command";
                    return null;
                }
                prefix = line.Substring(at + 1, end - at - 1);
                if (prefix.Length == 0) {
                    error = "empty prefix";
                    return null;
                }
                at = SkipSpaces(line, end);
            }
            int commandEnd = line.IndexOf(' ', at);
            if (commandEnd < 0) {
                commandEnd = line.Length;
            }
            string command = line.Substring(at, commandEnd - at);
            if (!IsCommand(command)) {
                error = command.Length == 0 ? "no command" : "not a command: \"" + Cut(command, 20) + "\"";
                return null;
            }
            var parameters = new List<string>();
            at = SkipSpaces(line, commandEnd);
            while (at < line.Length) {
                if (parameters.Count == MaxParams) {
                    error = "more than 15 parameters";
                    return null;
                }
                if (line[at] == ':') {
                    parameters.Add(line.Substring(at + 1));
                    break;
                }
                int end = line.IndexOf(' ', at);
                if (end < 0) {
                    end = line.Length;
                }
                parameters.Add(line.Substring(at, end - at));
                at = SkipSpaces(line, end);
            }
            return new IrcLine(tags, prefix, command.ToUpperInvariant(), parameters.AsReadOnly());
        }

        // A line to send: the command, its middle parameters and a last one
        // that may hold spaces, cut so that its UTF-8 form with CR LF fits in
        // 512 bytes (never inside a character). CR, LF and NUL in any
        // parameter become spaces, so outside text cannot add a command.
        public static string Format(string command, params string[] parameters)
        {
            var sb = new StringBuilder(command);
            for (int i = 0; i < parameters.Length; ++i) {
                string p = Clean(parameters[i] ?? "");
                bool last = i == parameters.Length - 1;
                sb.Append(' ');
                if (last && (p.Length == 0 || p.IndexOf(' ') >= 0 || p[0] == ':')) {
                    sb.Append(':');
                } else if (!last) {
                    p = p.Replace(' ', '_');
                }
                sb.Append(p);
            }
            return CutToBytes(sb.ToString(), MaxLineBytes - 2);
        }

        // The longest start of `text` whose UTF-8 form has at most maxBytes,
        // ending on a whole character (surrogate pairs kept together).
        public static string CutToBytes(string text, int maxBytes)
        {
            int bytes = 0;
            for (int i = 0; i < text.Length; ++i) {
                char c = text[i];
                int size;
                int units = 1;
                if (c < 0x80) {
                    size = 1;
                } else if (c < 0x800) {
                    size = 2;
                } else if (char.IsHighSurrogate(c) && i + 1 < text.Length && char.IsLowSurrogate(text[i + 1])) {
                    size = 4;
                    units = 2;
                } else {
                    size = 3;
                }
                if (bytes + size > maxBytes) {
                    return text.Substring(0, i);
                }
                bytes += size;
                i += units - 1;
            }
            return text;
        }

        private static IDictionary<string, string> ParseTags(string text)
        {
            var tags = new Dictionary<string, string>(StringComparer.Ordinal);
            foreach (string item in text.Split(';')) {
                if (item.Length == 0) {
                    continue;
                }
                int eq = item.IndexOf('=');
                string key = eq < 0 ? item : item.Substring(0, eq);
                if (key.Length == 0) {
                    continue;
                }
                // A repeated key: the last one counts.
                tags[key] = eq < 0 ? "" : Unescape(item.Substring(eq + 1));
            }
            return tags;
        }

        // IRCv3 tag value escapes: \: ; \s space, \\ \, \r CR, \n LF; a lone
        // trailing backslash is dropped, an unknown escape keeps its letter.
        private static string Unescape(string value)
        {
            if (value.IndexOf('\\') < 0) {
                return value;
            }
            var sb = new StringBuilder(value.Length);
            for (int i = 0; i < value.Length; ++i) {
                char c = value[i];
                if (c != '\\') {
                    sb.Append(c);
                    continue;
                }
                if (++i == value.Length) {
                    break;
                }
                switch (value[i]) {
                case ':':
                    sb.Append(';');
                    break;
                case 's':
                    sb.Append(' ');
                    break;
                case 'r':
                    sb.Append('\r');
                    break;
                case 'n':
                    sb.Append('\n');
                    break;
                default:
                    sb.Append(value[i]);
                    break;
                }
            }
            return sb.ToString();
        }

        private static bool IsCommand(string command)
        {
            if (command.Length == 0) {
                return false;
            }
            bool digits = true;
            bool letters = true;
            foreach (char c in command) {
                digits &= c >= '0' && c <= '9';
                letters &= (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }
            return letters || (digits && command.Length == 3);
        }

        private static int SkipSpaces(string line, int at)
        {
            while (at < line.Length && line[at] == ' ') {
                ++at;
            }
            return at;
        }

        private static string Clean(string text)
        {
            return text.Replace('\r', ' ').Replace('\n', ' ').Replace('\0', ' ');
        }

        private static string Cut(string text, int length)
        {
            return text.Length <= length ? text : text.Substring(0, length) + "…";
        }
    }
}
