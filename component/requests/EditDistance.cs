// The number of single-character insertions, deletions and substitutions
// between two texts, computed only as far as a limit.
using System;

namespace MirovanMusicBLL.Requests
{
    public static class EditDistance
    {
        // The distance, or limit + 1 when it is larger than limit.
        public static int Within(string a, string b, int limit)
        {
            return Within(a, b, limit, new int[b.Length + 1], new int[b.Length + 1]);
        }

        // The same with rows given by the caller, each at least b.Length + 1
        // long. Only the cells at most `limit` off the diagonal are worked
        // out (a path through any other costs more), each capped at
        // limit + 1, and the work stops at a row with none within the limit.
        public static int Within(string a, string b, int limit, int[] previous, int[] current)
        {
            // No two texts are further apart than the longer one is long.
            limit = Math.Min(limit, Math.Max(a.Length, b.Length));
            int over = limit + 1;
            if (Math.Abs(a.Length - b.Length) > limit) {
                return over;
            }
            for (int j = 0; j <= b.Length; ++j) {
                previous[j] = Math.Min(j, over);
            }
            for (int i = 1; i <= a.Length; ++i) {
                int from = Math.Max(1, i - limit);
                int to = Math.Min(b.Length, i + limit);
                current[from - 1] = from == 1 ? Math.Min(i, over) : over;
                int rowMinimum = current[from - 1];
                char c = a[i - 1];
                for (int j = from; j <= to; ++j) {
                    int d = previous[j - 1] + (c == b[j - 1] ? 0 : 1);
                    d = Math.Min(d, Math.Min(previous[j], current[j - 1]) + 1);
                    d = Math.Min(d, over);
                    current[j] = d;
                    rowMinimum = Math.Min(rowMinimum, d);
                }
                if (to < b.Length) {
                    // The next row reads one cell beyond this row's band.
                    current[to + 1] = over;
                }
                if (rowMinimum > limit) {
                    return over;
                }
                int[] swap = previous;
                previous = current;
                current = swap;
            }
            return Math.Min(previous[b.Length], over);
        }
    }
}
