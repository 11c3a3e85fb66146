// Timed lyrics in the LRC form: "[mm:ss.xx]text", several stamps before one
// text ("[00:12.00][01:30.50]chorus"), "[offset:+250]" in milliseconds (a
// positive offset shows the lines that much sooner), tags such as "[ti:...]"
// ignored, word stamps ("<00:12.30>") removed from the text. Lyrics without
// any time stamp give no lines: untimed text cannot follow the song.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Library
{
    public static class LrcLyrics
    {
        public static List<LyricLine> Parse(string text)
        {
            var stamped = new List<KeyValuePair<double, string>>();
            double offsetSeconds = 0;
            using (var reader = new StringReader((text ?? "").TrimStart('\uFEFF'))) {
                string line;
                while ((line = reader.ReadLine()) != null) {
                    ParseLine(line.Trim(), stamped, ref offsetSeconds);
                }
            }
            // A stable sort: lines with the same stamp keep their order.
            return stamped.Select((p, i) => new { p, i })
                .OrderBy(x => x.p.Key)
                .ThenBy(x => x.i)
                .Select(x => new LyricLine(Math.Max(0, x.p.Key - offsetSeconds), x.p.Value))
                .ToList();
        }

        private static void ParseLine(string line, List<KeyValuePair<double, string>> stamped, ref double offset)
        {
            var times = new List<double>();
            int at = 0;
            while (at < line.Length && line[at] == '[') {
                int close = line.IndexOf(']', at);
                if (close < 0) {
                    break;
                }
                string inside = line.Substring(at + 1, close - at - 1);
                double t;
                if (TryTime(inside, out t)) {
                    times.Add(t);
                } else if (inside.StartsWith("offset:", StringComparison.OrdinalIgnoreCase)) {
                    int ms;
                    if (int.TryParse(inside.Substring(7).Trim(), NumberStyles.AllowLeadingSign,
                                     CultureInfo.InvariantCulture, out ms)) {
                        offset = ms / 1000.0;
                    }
                } else if (times.Count > 0) {
                    // Brackets after the stamps belong to the text.
                    break;
                }
                at = close + 1;
            }
            if (times.Count == 0) {
                return;
            }
            string words = WithoutWordStamps(line.Substring(at)).Trim();
            foreach (double t in times) {
                stamped.Add(new KeyValuePair<double, string>(t, words));
            }
        }

        // "mm:ss", "mm:ss.f…", "mm:ss:ff" (hundredths), minutes of any length.
        private static bool TryTime(string s, out double seconds)
        {
            seconds = 0;
            int colon = s.IndexOf(':');
            if (colon <= 0) {
                return false;
            }
            int minutes;
            if (!int.TryParse(s.Substring(0, colon), NumberStyles.None, CultureInfo.InvariantCulture, out minutes)) {
                return false;
            }
            string rest = s.Substring(colon + 1);
            int second = rest.IndexOf(':');
            if (second >= 0) {
                rest = rest.Substring(0, second) + "." + rest.Substring(second + 1);
            }
            double secs;
            if (rest.Length == 0 || !char.IsDigit(rest[0]) ||
                !double.TryParse(rest, NumberStyles.AllowDecimalPoint, CultureInfo.InvariantCulture, out secs) ||
                secs >= 60) {
                return false;
            }
            seconds = minutes * 60 + secs;
            return true;
        }

        private static string WithoutWordStamps(string text)
        {
            if (text.IndexOf('<') < 0) {
                return text;
            }
            var sb = new System.Text.StringBuilder(text.Length);
            int i = 0;
            while (i < text.Length) {
                if (text[i] == '<') {
                    int close = text.IndexOf('>', i);
                    double t;
                    if (close > i && TryTime(text.Substring(i + 1, close - i - 1), out t)) {
                        i = close + 1;
                        continue;
                    }
                }
                sb.Append(text[i++]);
            }
            return sb.ToString();
        }
    }
}
