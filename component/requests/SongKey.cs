// The form in which titles and artists are compared: what a viewer types
// and what a file's tags say meet as letters and digits only, in one width
// and one case. Full-width Latin letters and digits become half-width,
// half-width katakana full-width (compatibility normalisation); book-title
// marks, quotes, spaces, punctuation and the accents of Latin letters fall
// away ("Beyoncé" and "beyonce" are one key); traditional characters
// take their simplified form (聽海 and 听海 are one key).
using System.Globalization;
using System.Text;

namespace MirovanMusicBLL.Requests
{
    public static class SongKey
    {
        public static string Of(string text)
        {
            if (string.IsNullOrEmpty(text)) {
                return "";
            }
            string wide = NormalizationKeeps(text) ? text : text.Normalize(NormalizationForm.FormKC);
            var sb = new StringBuilder(wide.Length);
            for (int i = 0; i < wide.Length; ++i) {
                char c = wide[i];
                if (c >= 0xC0 && c <= 0x24F && char.IsLetter(c)) {
                    // Accents fall away: viewers type "beyonce", "senorita".
                    sb.Append(char.ToLowerInvariant(c.ToString().Normalize(NormalizationForm.FormD)[0]));
                } else if (char.IsLetterOrDigit(c)) {
                    sb.Append(char.ToLowerInvariant(c));
                } else if (char.IsHighSurrogate(c) && i + 1 < wide.Length &&
                           char.IsLetterOrDigit(wide, i)) {
                    // A letter beyond the basic plane (rare ideographs) stays whole.
                    sb.Append(c).Append(wide[++i]);
                }
            }
            if (sb.Length > 0) {
                return ChineseText.Fold(sb.ToString());
            }
            // A title of punctuation only still compares, as written.
            return wide.Trim().ToLowerInvariant();
        }

        // True when compatibility normalisation would change nothing, told by
        // the characters alone: ASCII, the unified ideographs (U+4E00 to
        // U+9FFF) and the CJK marks U+3001 to U+3011 have no decomposition
        // and combine with nothing. Most titles are made of them only.
        private static bool NormalizationKeeps(string text)
        {
            foreach (char c in text) {
                if (c >= 0x80 && !(c >= 0x4E00 && c <= 0x9FFF) && !(c >= 0x3001 && c <= 0x3011)) {
                    return false;
                }
            }
            return true;
        }
    }
}
