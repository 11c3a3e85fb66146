// The numbers of several lists, each in rising order, read as one list in
// rising order with each number once.
namespace MirovanMusicBLL.Requests
{
    public sealed class SortedUnion
    {
        private readonly int[][] lists;
        private readonly int[] next;

        public SortedUnion(int[][] lists)
        {
            this.lists = lists;
            next = new int[lists.Length];
        }

        // The next number, or -1 after the last.
        public int Next()
        {
            int least = -1;
            for (int i = 0; i < lists.Length; ++i) {
                if (next[i] < lists[i].Length && (least < 0 || lists[i][next[i]] < least)) {
                    least = lists[i][next[i]];
                }
            }
            if (least >= 0) {
                for (int i = 0; i < lists.Length; ++i) {
                    if (next[i] < lists[i].Length && lists[i][next[i]] == least) {
                        ++next[i];
                    }
                }
            }
            return least;
        }
    }
}
