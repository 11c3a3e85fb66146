// The form in which titles and artists are compared: what a viewer types
// and what a file's tags say meet as letters and digits only, in one width
// and one case. Full-width Latin letters and digits become half-width,
// half-width katakana full-width (compatibility normalisation); book-title
// marks, quotes, spaces and punctuation fall away.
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
            string wide = IsPlainAscii(text) ? text : text.Normalize(NormalizationForm.FormKC);
            var sb = new StringBuilder(wide.Length);
            for (int i = 0; i < wide.Length; ++i) {
                char c = wide[i];
                if (char.IsLetterOrDigit(c)) {
                    sb.Append(char.ToLowerInvariant(c));
                } else if (char.IsHighSurrogate(c) && i + 1 < wide.Length &&
                           char.IsLetterOrDigit(wide, i)) {
                    // A letter beyond the basic plane (rare ideographs) stays whole.
                    sb.Append(c).Append(wide[++i]);
                }
            }
            if (sb.Length > 0) {
                return sb.ToString();
            }
            // A title of punctuation only still compares, as written.
            return wide.Trim().ToLowerInvariant();
        }

        private static bool IsPlainAscii(string text)
        {
            foreach (char c in text) {
                if (c >= 0x80) {
                    return false;
                }
            }
            return true;
        }
    }
}
