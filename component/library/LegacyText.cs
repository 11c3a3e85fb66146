// Tags of old Chinese files: GBK (code page 936) or Big5 (950) bytes stored
// where Latin-1 belongs (ID3v1, ID3v2 frames with encoding byte 0, RIFF INFO),
// which the tag library hands over as Latin-1 characters ("Ò£Ô¶µÄËý" for
// 遥远的她). A text is read again in a Chinese code page only when its Latin-1
// reading is implausible and the bytes are a well-formed Chinese text.
// Latin-1 is plausible when every byte above 0x7F is an accented letter, in
// runs of at most three, each run beside an ASCII letter: "Beyoncé",
// "Motörhead", "Canção", "Mötley Crüe" stay as they are. A Chinese
// character's lead byte is rarely a letter (0xB0-0xBF are signs), and a
// title's characters come in runs of two bytes each, not alone.
using System.Text;

namespace MirovanMusicBLL.Library
{
    public static class LegacyText
    {
        // Null where the runtime has no Chinese code pages.
        private static readonly Encoding Gbk = CodePage(936);
        private static readonly Encoding Big5 = CodePage(950);

        // The text as meant: itself, or its bytes read as GBK or Big5.
        public static string Repair(string text)
        {
            if (string.IsNullOrEmpty(text)) {
                return text;
            }
            bool high = false;
            foreach (char c in text) {
                if (c > 0xFF) {
                    return text;  // not Latin-1: read right already
                }
                high |= c >= 0x80;
            }
            if (!high) {
                return text;
            }
            var bytes = new byte[text.Length];
            for (int i = 0; i < text.Length; ++i) {
                bytes[i] = (byte)text[i];
            }
            if (LatinPlausible(bytes)) {
                return text;
            }
            int gbkCommon = Pairs(bytes, false);
            int big5Common = Pairs(bytes, true);
            string gbk = gbkCommon >= 0 && Gbk != null ? Decoded(Gbk, bytes) : null;
            string big5 = big5Common >= 0 && Big5 != null ? Decoded(Big5, bytes) : null;
            if (gbk != null && (big5 == null || gbkCommon >= big5Common)) {
                return gbk;
            }
            return big5 ?? text;
        }

        // Whether the bytes read as Latin-1 look like European words.
        public static bool LatinPlausible(byte[] bytes)
        {
            int i = 0;
            while (i < bytes.Length) {
                if (bytes[i] < 0x80) {
                    ++i;
                    continue;
                }
                int start = i;
                while (i < bytes.Length && bytes[i] >= 0x80) {
                    if (!LatinLetter(bytes[i])) {
                        return false;
                    }
                    ++i;
                }
                bool letterBeside = (start > 0 && AsciiLetter(bytes[start - 1])) ||
                                    (i < bytes.Length && AsciiLetter(bytes[i]));
                if (i - start > 3 || !letterBeside) {
                    return false;
                }
            }
            return true;
        }

        // How many of the two-byte characters are common ones (GB2312's
        // symbols and first level, or Big5's frequent characters), or -1
        // when the bytes are not well formed in that code page.
        private static int Pairs(byte[] bytes, bool big5)
        {
            int common = 0;
            for (int i = 0; i < bytes.Length; ++i) {
                byte lead = bytes[i];
                if (lead < 0x80) {
                    continue;
                }
                if (lead == 0x80 || lead == 0xFF || i + 1 >= bytes.Length) {
                    return -1;
                }
                byte trail = bytes[++i];
                bool valid = big5 ? (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE)
                                  : trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
                if (!valid) {
                    return -1;
                }
                int code = (lead << 8) | trail;
                if (big5 ? code >= 0xA440 && code <= 0xC67E
                         : (lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1) || (lead >= 0xA1 && lead <= 0xA3 && trail >= 0xA1)) {
                    ++common;
                }
            }
            return common;
        }

        // The bytes decoded, when every character is one a title is made of.
        private static string Decoded(Encoding encoding, byte[] bytes)
        {
            string text = encoding.GetString(bytes);
            foreach (char c in text) {
                bool fits = c < 0x80 || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
                            (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF00 && c <= 0xFFEF) ||
                            (c >= 0x2010 && c <= 0x206F) || (c >= 0xF900 && c <= 0xFAFF) || c == 0x00B7;
                if (!fits || c == '?' && !Contains(bytes, (byte)'?')) {
                    return null;
                }
            }
            return text;
        }

        private static Encoding CodePage(int number)
        {
            try {
                return Encoding.GetEncoding(number);
            } catch (System.Exception) {
                return null;
            }
        }

        private static bool Contains(byte[] bytes, byte b)
        {
            return System.Array.IndexOf(bytes, b) >= 0;
        }

        private static bool LatinLetter(byte b)
        {
            return b >= 0xC0 && b != 0xD7 && b != 0xF7;
        }

        private static bool AsciiLetter(byte b)
        {
            return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        }
    }
}
