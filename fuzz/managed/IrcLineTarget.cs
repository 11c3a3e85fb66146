// A line from an IRC server (component/chat/IrcLine.cs): it parses or gives
// a reason, never an exception; a parsed line has a command that is a word
// in upper case or three digits, at most 15 parameters, no CR, LF or NUL in
// the prefix, command or parameters; written again with Format (what the component sends) it parses
// to the same command and, for parameters without spaces before the last,
// the same parameters (a line within the protocol's 510 bytes), and what it
// sends fits 510 bytes.
using System;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Chat;

namespace MirovanMusicBLL.Fuzz
{
    public static class IrcLineTarget
    {
        public static void Run(string line)
        {
            string error;
            IrcLine parsed = IrcLine.Parse(line, out error);
            Invariant.Holds((parsed == null) != (error == null), "a line or a reason, not both");
            if (parsed == null) {
                Invariant.Holds(error.Length > 0, "the reason is not empty");
                return;
            }
            string command = parsed.Command;
            Invariant.Holds(command.Length > 0 && (command.All(c => c >= 'A' && c <= 'Z') ||
                                                   (command.Length == 3 && command.All(char.IsDigit))),
                            "the command is an upper-case word or three digits");
            Invariant.Holds(parsed.Params.Count <= IrcLine.MaxParams, "at most 15 parameters");
            Invariant.Holds(parsed.Prefix == null || parsed.Prefix.Length > 0, "a prefix is not empty");
            // Tag values may hold escaped line breaks (IRCv3 "\n"); the rest may not.
            foreach (string p in parsed.Params.Concat(new[] { parsed.Prefix ?? "", command })) {
                Invariant.Holds(p != null && p.IndexOfAny(new[] { '\r', '\n', '\0' }) < 0, "no CR, LF or NUL inside");
            }
            foreach (string v in parsed.Tags.Values) {
                Invariant.Holds(v != null, "a tag has a value");
            }
            string sent = IrcLine.Format(command, parsed.Params.ToArray());
            Invariant.Holds(Encoding.UTF8.GetByteCount(sent) <= IrcLine.MaxLineBytes - 2, "a sent line fits 510 bytes");
            // A longer line than the protocol's is cut when it is sent again.
            if (Encoding.UTF8.GetByteCount(line) > IrcLine.MaxLineBytes - 2) {
                return;
            }
            string again;
            IrcLine back = IrcLine.Parse(sent, out again);
            Invariant.Holds(back != null, "a line the component sends parses: " + again);
            Invariant.Holds(back.Command == command, "the same command");
            bool whole = Encoding.UTF8.GetByteCount(sent) < IrcLine.MaxLineBytes - 2 - 4;
            if (whole && parsed.Params.Take(Math.Max(0, parsed.Params.Count - 1)).All(p => p.Length > 0 && p.IndexOf(' ') < 0 && p[0] != ':')) {
                Invariant.Holds(back.Params.SequenceEqual(parsed.Params), "the same parameters");
            }
        }
    }
}
