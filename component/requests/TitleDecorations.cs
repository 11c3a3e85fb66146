// What a title carries besides the song's name, and the name without it:
// notes in brackets of any width ("(Live)", "（电影《大鱼海棠》印象曲）",
// "[Remastered]"), a version after a dash ("- Remastered 2009", "- 2013
// Remaster", "- Live"), a featured artist ("feat. X", "ft. X", "(with X)"),
// a trailing year ("漠河舞厅·2022") and trailing version words ("Live",
// "现场版"). A viewer types the plain name; the decorated title stays what is
// shown and matches too.
using System.Collections.Generic;
using System.Text.RegularExpressions;

namespace MirovanMusicBLL.Requests
{
    public static class TitleDecorations
    {
        private const int MaxTitle = 300;
        private const string Opening = "([（【〔［｛{<＜〈";
        private const string Closing = ")]）】〕］｝}>＞〉";

        // Words that make what follows a dash a version, not a part of the name.
        private static readonly Regex VersionWords = new Regex(
            @"remaster|live|version|\bedit\b|\bmix\b|remix|mono|stereo|acoustic|\bdemo\b|instrumental|karaoke|" +
                @"unplugged|explicit|\bclean\b|single|album|radio|extended|deluxe|bonus|anniversary|cover|\bfeat|\bft\b|" +
                @"版|现场|伴奏|主题曲|插曲|片尾曲|片头曲|原唱|翻唱|电影|电视剧|演唱会|纯音乐|钢琴|吉他|合唱|独唱|女声|男声|" +
                @"剧场|动画|游戏|印象曲|推广曲|宣传曲|^\s*dj\b",
            RegexOptions.IgnoreCase | RegexOptions.CultureInvariant);

        private static readonly Regex Featuring = new Regex(
            @"\s+(?:feat\.?|ft\.?|featuring|with)\s+(.+)$", RegexOptions.IgnoreCase | RegexOptions.CultureInvariant);

        private static readonly Regex LeadingFeaturing = new Regex(
            @"^\s*(?:feat\.?|ft\.?|featuring|with)\s+(.+)$", RegexOptions.IgnoreCase | RegexOptions.CultureInvariant);

        private static readonly Regex TrailingYear = new Regex(@"(?:^|[\s·•・\-_/—–~～,，])\(?((?:19|20)\d\d)\)?\s*$");

        private static readonly Regex TrailingVersion = new Regex(
            @"[\s·•・\-_—–]+(?:live|remix|remastered|acoustic|instrumental|demo|karaoke|现场版|现场|伴奏|纯音乐|" +
                @"[\u4e00-\u9fff]{0,4}版|dj版?)\s*$",
            RegexOptions.IgnoreCase | RegexOptions.CultureInvariant);

        private static readonly Regex Dash = new Regex(@"\s+[-–—－~～]\s*|\s*[–—－]\s+");

        // The title without its decorations; the title itself when it has
        // none, or when nothing would be left without them. Featured artists
        // named in it are added to `featured` (when given).
        public static string Plain(string title, List<string> featured = null)
        {
            if (string.IsNullOrEmpty(title)) {
                return title ?? "";
            }
            string t = title.Trim();
            // Past a few hundred characters a text is no title: its runs of
            // separators would cost the patterns quadratic time.
            if (t.Length > MaxTitle || !MayBeDecorated(t)) {
                return t;
            }
            for (int round = 0; round < 4; ++round) {
                string before = t;
                t = StripBrackets(t, featured);
                t = StripDashVersion(t);
                Match f = Featuring.Match(t);
                if (f.Success && f.Index > 0) {
                    Note(featured, f.Groups[1].Value);
                    t = t.Substring(0, f.Index).TrimEnd();
                }
                t = Cut(t, TrailingVersion);
                t = Cut(t, TrailingYear);
                if (t == before) {
                    break;
                }
            }
            return HasLetter(t) ? t : title.Trim();
        }

        // Every decoration needs a bracket, a separator or a space before
        // it: a title with none of them (most Chinese titles) has none.
        private static bool MayBeDecorated(string t)
        {
            foreach (char c in t) {
                if (char.IsWhiteSpace(c) || Opening.IndexOf(c) >= 0 || "-–—－~～·•・_/,，".IndexOf(c) >= 0) {
                    return true;
                }
            }
            return false;
        }

        // Removes bracketed notes, the innermost first, where the rest still
        // names something.
        private static string StripBrackets(string t, List<string> featured)
        {
            while (true) {
                int close = -1, open = -1;
                for (int i = 0; i < t.Length; ++i) {
                    int kind = Closing.IndexOf(t[i]);
                    if (kind < 0) {
                        continue;
                    }
                    for (int j = i - 1; j >= 0; --j) {
                        if (Opening.IndexOf(t[j]) >= 0) {
                            if (Opening.IndexOf(t[j]) == kind || SameFamily(t[j], t[i])) {
                                open = j;
                            }
                            break;
                        }
                    }
                    if (open >= 0) {
                        close = i;
                        break;
                    }
                }
                if (open < 0) {
                    return t;
                }
                string inside = t.Substring(open + 1, close - open - 1);
                string rest = (t.Substring(0, open) + " " + t.Substring(close + 1)).Trim();
                if (!HasLetter(rest)) {
                    return t;
                }
                Match f = LeadingFeaturing.Match(inside);
                if (f.Success) {
                    Note(featured, f.Groups[1].Value);
                }
                t = rest;
            }
        }

        private static bool SameFamily(char open, char close)
        {
            // Half- and full-width round brackets close each other.
            return ("(（".IndexOf(open) >= 0 && ")）".IndexOf(close) >= 0) ||
                   ("[［【".IndexOf(open) >= 0 && "]］】".IndexOf(close) >= 0);
        }

        // "Name - Remastered 2009": the part after the last dash, when it is
        // a version or a year.
        private static string StripDashVersion(string t)
        {
            MatchCollection dashes = Dash.Matches(t);
            if (dashes.Count == 0) {
                return t;
            }
            Match last = dashes[dashes.Count - 1];
            string after = t.Substring(last.Index + last.Length);
            string name = t.Substring(0, last.Index).TrimEnd();
            if (!HasLetter(name)) {
                return t;
            }
            if (VersionWords.IsMatch(after) || Regex.IsMatch(after, @"^\s*(?:19|20)\d\d\s*$")) {
                return name;
            }
            return t;
        }

        private static string Cut(string t, Regex trailing)
        {
            Match m = trailing.Match(t);
            if (m.Success && m.Index > 0) {
                string rest = t.Substring(0, m.Index).TrimEnd();
                if (HasLetter(rest)) {
                    return rest;
                }
            }
            return t;
        }

        private static void Note(List<string> featured, string who)
        {
            if (featured != null && who.Trim().Length > 0) {
                featured.Add(who.Trim());
            }
        }

        private static bool HasLetter(string t)
        {
            foreach (char c in t) {
                if (char.IsLetterOrDigit(c)) {
                    return true;
                }
            }
            return false;
        }
    }
}
