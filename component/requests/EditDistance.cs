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

        // The same with rows given by the caller, each at least b.Length + 1 long.
        public static int Within(string a, string b, int limit, int[] previous, int[] current)
        {
            if (Math.Abs(a.Length - b.Length) > limit) {
                return limit + 1;
            }
            for (int j = 0; j <= b.Length; ++j) {
                previous[j] = j;
            }
            for (int i = 1; i <= a.Length; ++i) {
                current[0] = i;
                int rowMinimum = current[0];
                for (int j = 1; j <= b.Length; ++j) {
                    int cost = a[i - 1] == b[j - 1] ? 0 : 1;
                    int d = Math.Min(Math.Min(previous[j] + 1, current[j - 1] + 1), previous[j - 1] + cost);
                    current[j] = d;
                    rowMinimum = Math.Min(rowMinimum, d);
                }
                if (rowMinimum > limit) {
                    return limit + 1;
                }
                int[] swap = previous;
                previous = current;
                current = swap;
            }
            return Math.Min(previous[b.Length], limit + 1);
        }
    }
}
