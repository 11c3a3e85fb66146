// Normalising viewer-typed text so that titles and commands compare as a
// viewer means them: no surrounding space, no book-title marks, ASCII
// letters without case, runs of (full-width) spaces as one space.
using System.Globalization;
using System.Text;

namespace MirovanMusicBLL.Requests
{
    public static class TextMatch
    {
        public static string Normalize(string text)
        {
            if (text == null) {
                return "";
            }
            var sb = new StringBuilder(text.Length);
            bool space = false;
            foreach (char raw in text) {
                char c = raw;
                if (c == '《' || c == '》' || c == '“' || c == '”' || c == '"') {
                    continue;
                }
                if (char.IsWhiteSpace(c) || c == '\u3000') {
                    space = sb.Length > 0;
                    continue;
                }
                if (space) {
                    sb.Append(' ');
                    space = false;
                }
                sb.Append(char.ToLower(c, CultureInfo.InvariantCulture));
            }
            return sb.ToString();
        }

        public static bool SameText(string a, string b)
        {
            return Normalize(a) == Normalize(b);
        }
    }
}
