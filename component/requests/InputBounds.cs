// How long the texts from outside may be: whatever a chat or a bridge sends
// is cut to these before the engine looks at it, so that one huge message
// costs no more than a normal one on the line and in the log.
namespace MirovanMusicBLL.Requests
{
    public static class InputBounds
    {
        // A chat message (the IRC line limit is 512 bytes).
        public const int Text = 500;
        public const int Title = 100;
        public const int User = 50;

        // The text with every control character and line or paragraph
        // separator turned into a space: a name or a title from outside never
        // breaks the on-air line or a log line (an IRC tag may carry an
        // escaped line break, a bridge's JSON any control character).
        public static string OneLine(string text)
        {
            if (text == null) {
                return "";
            }
            char[] chars = null;
            for (int i = 0; i < text.Length; ++i) {
                char c = text[i];
                if (char.IsControl(c) || c == '\u2028' || c == '\u2029') {
                    if (chars == null) {
                        chars = text.ToCharArray();
                    }
                    chars[i] = ' ';
                }
            }
            return chars == null ? text : new string(chars);
        }

        // A name that is nothing once kept to one line and made plain (no
        // formatting codes, no direction controls): no name at all.
        public static bool IsBlank(string name)
        {
            return string.IsNullOrWhiteSpace(OneLine(Chat.ChatText.Clean(name)));
        }

        // The first `length` characters, never splitting a surrogate pair.
        public static string Cut(string text, int length)
        {
            if (text == null || text.Length <= length) {
                return text ?? "";
            }
            if (char.IsHighSurrogate(text[length - 1])) {
                --length;
            }
            return text.Substring(0, length);
        }
    }
}
