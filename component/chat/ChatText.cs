// Chat text made plain before anything matches, shows or answers it: IRC's
// formatting codes taken out (a colour code with its digits, so that
// "\x0304麦田边" is the title 麦田边), and the bidirectional controls that
// would reorder the rest of the on-air line or a reply (embeddings,
// overrides, isolates, marks) removed. Pure.
using System.Text;

namespace MirovanMusicBLL.Chat
{
    public static class ChatText
    {
        private const char Bold = '\x02';
        private const char Colour = '\x03';
        private const char HexColour = '\x04';
        private const char Reset = '\x0F';
        private const char Monospace = '\x11';
        private const char Reverse = '\x16';
        private const char Italic = '\x1D';
        private const char Strike = '\x1E';
        private const char Underline = '\x1F';

        public static string Clean(string text)
        {
            if (string.IsNullOrEmpty(text)) {
                return text ?? "";
            }
            int i = 0;
            while (i < text.Length && !Special(text[i])) {
                ++i;
            }
            if (i == text.Length) {
                return text;
            }
            var sb = new StringBuilder(text.Length);
            sb.Append(text, 0, i);
            while (i < text.Length) {
                char c = text[i++];
                switch (c) {
                case Colour:
                    // ^C, up to two digits, and ",bg" of up to two digits
                    // when a digit follows the comma.
                    i = SkipColour(text, i, IsDigit, 2);
                    break;
                case HexColour:
                    i = SkipColour(text, i, IsHex, 6);
                    break;
                default:
                    if (!Special(c)) {
                        sb.Append(c);
                    }
                    break;
                }
            }
            return sb.ToString();
        }

        // A bidirectional control: LRE, RLE, PDF, LRO, RLO (U+202A–U+202E),
        // the isolates LRI, RLI, FSI, PDI (U+2066–U+2069), and the marks LRM,
        // RLM, ALM.
        public static bool IsBidiControl(char c)
        {
            return (c >= '\u202A' && c <= '\u202E') || (c >= '\u2066' && c <= '\u2069') || c == '\u200E' ||
                   c == '\u200F' || c == '\u061C';
        }

        private static bool Special(char c)
        {
            switch (c) {
            case Bold:
            case Colour:
            case HexColour:
            case Reset:
            case Monospace:
            case Reverse:
            case Italic:
            case Strike:
            case Underline:
                return true;
            default:
                return IsBidiControl(c);
            }
        }

        private static int SkipColour(string text, int i, System.Func<char, bool> digit, int most)
        {
            int n = 0;
            while (n < most && i < text.Length && digit(text[i])) {
                ++i;
                ++n;
            }
            if (n > 0 && i + 1 < text.Length && text[i] == ',' && digit(text[i + 1])) {
                ++i;
                n = 0;
                while (n < most && i < text.Length && digit(text[i])) {
                    ++i;
                    ++n;
                }
            }
            return i;
        }

        private static bool IsDigit(char c)
        {
            return c >= '0' && c <= '9';
        }

        private static bool IsHex(char c)
        {
            return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }
    }
}
