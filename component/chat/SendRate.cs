// A token bucket for the lines a chat account sends: a burst of `burst`
// lines, then one line per `interval`. Platforms mute accounts that send
// faster. Pure: the caller gives the time.
using System;

namespace MirovanMusicBLL.Chat
{
    public sealed class SendRate
    {
        private readonly int burst;
        private readonly TimeSpan interval;
        private double tokens;
        private TimeSpan last;

        public SendRate(int burst, TimeSpan interval)
        {
            if (burst < 1) {
                throw new ArgumentOutOfRangeException("burst", "at least one line must be allowed");
            }
            if (interval <= TimeSpan.Zero) {
                throw new ArgumentOutOfRangeException("interval", "the refill interval must be positive");
            }
            this.burst = burst;
            this.interval = interval;
            tokens = burst;
        }

        // True (and a line counted) when a line may go out at `now`, a time
        // on a clock that never goes back.
        public bool TryTake(TimeSpan now)
        {
            Refill(now);
            if (tokens < 1) {
                return false;
            }
            tokens -= 1;
            return true;
        }

        // How long from `now` until the next line may go out.
        public TimeSpan Wait(TimeSpan now)
        {
            Refill(now);
            return tokens >= 1 ? TimeSpan.Zero : TimeSpan.FromTicks((long)((1 - tokens) * interval.Ticks));
        }

        private void Refill(TimeSpan now)
        {
            if (now > last) {
                tokens = Math.Min(burst, tokens + (now - last).Ticks / (double)interval.Ticks);
                last = now;
            }
        }
    }
}
