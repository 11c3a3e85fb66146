// One command-line text from separate arguments, as the platform's process
// start splits it again: Windows' rules there (backslashes count only before
// a quote), shell-like double quoting under Mono on Unix.
using System.Collections.Generic;
using System.Text;

namespace MirovanMusicBLL.Player
{
    public static class CommandLine
    {
        public static string Join(IEnumerable<string> args, bool windows)
        {
            var sb = new StringBuilder();
            foreach (string a in args) {
                if (sb.Length > 0) {
                    sb.Append(' ');
                }
                if (windows) {
                    AppendWindows(sb, a);
                } else {
                    sb.Append('"').Append(a.Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("$", "\\$")
                                           .Replace("`", "\\`")).Append('"');
                }
            }
            return sb.ToString();
        }

        private static void AppendWindows(StringBuilder sb, string a)
        {
            sb.Append('"');
            int backslashes = 0;
            foreach (char c in a) {
                if (c == '\\') {
                    ++backslashes;
                    continue;
                }
                if (c == '"') {
                    sb.Append('\\', backslashes * 2 + 1);
                } else {
                    sb.Append('\\', backslashes);
                }
                backslashes = 0;
                sb.Append(c);
            }
            sb.Append('\\', backslashes * 2);
            sb.Append('"');
        }
    }
}
