// When to try a chat connection again after it dropped or failed: a small
// decision from the number of the attempt, so that the client and its tests
// can swap it.
using System;

namespace MirovanMusicBLL.Chat
{
    public interface IReconnectPolicy
    {
        // The wait before attempt `attempt` (1 for the first retry after a
        // drop).
        TimeSpan DelayBefore(int attempt);
    }

    // Exponential back-off with full jitter: attempt n waits a random time
    // between half and all of min(cap, first x 2^(n-1)). The random source is
    // seedable, so a test sees the same waits every run.
    public sealed class ExponentialBackoff : IReconnectPolicy
    {
        private readonly TimeSpan first;
        private readonly TimeSpan cap;
        private readonly Random random;
        private readonly object sync = new object();

        public ExponentialBackoff(TimeSpan first, TimeSpan cap, int seed)
            : this(first, cap, new Random(seed))
        {
        }

        public ExponentialBackoff(TimeSpan first, TimeSpan cap, Random random)
        {
            if (first <= TimeSpan.Zero) {
                throw new ArgumentOutOfRangeException("first", "the first wait must be positive");
            }
            if (cap < first) {
                throw new ArgumentOutOfRangeException("cap", "the longest wait must not be shorter than the first");
            }
            if (random == null) {
                throw new ArgumentNullException("random");
            }
            this.first = first;
            this.cap = cap;
            this.random = random;
        }

        public TimeSpan DelayBefore(int attempt)
        {
            if (attempt < 1) {
                attempt = 1;
            }
            // 2^30 times any positive first wait is past every sane cap.
            double ceiling = Math.Min(cap.TotalMilliseconds,
                                      first.TotalMilliseconds * Math.Pow(2, Math.Min(attempt - 1, 30)));
            double share;
            lock (sync) {
                share = 0.5 + 0.5 * random.NextDouble();
            }
            return TimeSpan.FromMilliseconds(ceiling * share);
        }
    }
}
