// The song-request desk of one room: takes chat messages, keeps the queue,
// has the songs played (by a timer in simulated time, or by a real player)
// and says what the on-air line shows. It is not thread-safe and has no
// clock of its own: its owner feeds it messages and the current time,
// always moving forward.
using System;
using System.Collections.Generic;
using System.Linq;

namespace MirovanMusicBLL.Requests
{
    public sealed class PlayingSong
    {
        public PlayingSong(QueueEntry entry, double startedAt, bool fromFreeList)
        {
            Entry = entry;
            StartedAt = startedAt;
            FromFreeList = fromFreeList;
        }

        public QueueEntry Entry { get; private set; }
        public double StartedAt { get; private set; }
        // Played from the free list because nobody had requested anything.
        public bool FromFreeList { get; private set; }

        public double EndsAt
        {
            get { return StartedAt + Entry.Song.LengthSeconds; }
        }
    }

    public sealed partial class SongRequestEngine
    {
        // How long the result of the latest request stays on the line.
        public const double NoticeSeconds = 30;
        // The most requests that wait at once (the streamer's count too).
        public const int MaxWaiting = State.RoomState.MaxQueue;

        private RequestRules rules;
        private readonly ISongSource catalogue;
        private readonly IPlayback playback;
        private readonly Action<string> log;
        private readonly RequestQueue queue = new RequestQueue();
        private readonly Dictionary<string, double> lastRequestOfViewer = new Dictionary<string, double>();
        private readonly Dictionary<Song, double> lastRequestOfSong = new Dictionary<Song, double>();
        private readonly Dictionary<string, int> giftValue = new Dictionary<string, int>();
        private int nextFreeListIndex;
        private double now;
        private string notice;
        private double noticeAt;
        private IList<LyricLine> playingLyrics = new List<LyricLine>();

        public SongRequestEngine(RequestRules rules, SongCatalogue catalogue, Action<string> log)
            : this(rules, catalogue, new TimerPlayback(), log)
        {
        }

        // catalogue: the songs (the JSON catalogue or a music library);
        // playback: what plays them (a timer, or the real player).
        public SongRequestEngine(RequestRules rules, ISongSource catalogue, IPlayback playback, Action<string> log)
        {
            if (rules == null) {
                throw new ArgumentNullException("rules");
            }
            if (catalogue == null) {
                throw new ArgumentNullException("catalogue");
            }
            if (playback == null) {
                throw new ArgumentNullException("playback");
            }
            this.rules = rules;
            this.catalogue = catalogue;
            this.playback = playback;
            this.log = log ?? (line => { });
        }

        public IPlayback Playback
        {
            get { return playback; }
        }

        // The timed lyrics of the playing song (from its catalogue entry, or
        // its .lrc file or tags), and how far into it the playback is.
        public IList<LyricLine> PlayingLyrics
        {
            get { return playingLyrics; }
        }

        public double PlayingPosition
        {
            get { return Playing == null ? 0 : playback.Position(now); }
        }

        public RequestRules Rules
        {
            get { return rules; }
        }

        public RequestQueue Queue
        {
            get { return queue; }
        }

        public PlayingSong Playing { get; private set; }

        // Why no player runs (its program, which could not be started), or
        // null: the songs wait, and the line says that nothing plays.
        public string PlayerTrouble { get; set; }

        // The answer to the latest request (or skip) while it is shown, else
        // null.
        public string ShownNotice
        {
            get { return notice != null && now - noticeAt < NoticeSeconds ? notice : null; }
        }

        // The gift value a viewer has sent and not yet spent on requests.
        public int GiftValueOf(string user)
        {
            int value;
            return giftValue.TryGetValue(user, out value) ? value : 0;
        }

        // Moves the time on to `time`: songs that end by then are finished
        // and the next ones started at their predecessor's end.
        public void Advance(double time)
        {
            if (time > now) {
                now = time;
            }
            // Each round starts a song that ends strictly after the previous
            // one began, so the loop ends.
            while (true) {
                if (Playing != null) {
                    double end;
                    string failure;
                    if (!playback.HasEnded(now, out end, out failure)) {
                        return;
                    }
                    PlayingSong ended = Playing;
                    Playing = null;
                    if (failure == null) {
                        log(LogText.Finished(ended));
                    } else {
                        log(LogText.Unplayable(ended, failure));
                        string text = DisplayText.Unplayable(ended);
                        Notice(text);
                        Action<ChatMessage, string> reply = Reply;
                        if (reply != null) {
                            reply(null, ended.FromFreeList ? text : "@" + ended.Entry.User + " " + text);
                        }
                    }
                    StartNext(Math.Min(Math.Max(end, ended.StartedAt), now));
                } else {
                    StartNext(now);
                    if (Playing == null) {
                        return;
                    }
                }
            }
        }

        // Handles one chat message at its time (which is never before the
        // time already reached). Returns the outcome for a song request,
        // null for other messages.
        public RequestOutcome Handle(ChatMessage message)
        {
            Advance(message.At);
            if (message.Gift > 0) {
                giftValue[message.User] = GiftValueOf(message.User) + message.Gift;
                log(LogText.Gift(message.User, message.Gift, GiftValueOf(message.User)));
            }
            string text = message.Text.Trim();
            if (TryCommand(message)) {
                return null;
            }
            if (text.StartsWith(RequestRules.RequestWord, StringComparison.Ordinal)) {
                string query = text.Substring(RequestRules.RequestWord.Length).Trim(' ', '\u3000', ':', '：');
                RequestOutcome outcome = Request(message, query);
                Notice(DisplayText.Outcome(outcome, rules));
                Remember(outcome.Result == RequestResult.Accepted ? AnswerKind.Accepted : AnswerKind.Refused,
                         message.User, DisplayText.Outcome(outcome, rules));
                log(LogText.Outcome(outcome, rules));
                Answer(message, DisplayText.Outcome(outcome, rules));
                return outcome;
            }
            string command = TextMatch.Normalize(text);
            if (message.FromHost && rules.HostCommands.Any(c => TextMatch.Normalize(c) == command)) {
                SkipByHost(message);
            } else if (rules.ViewerCommands.Any(c => TextMatch.Normalize(c) == command)) {
                SkipByViewer(message);
            }
            return null;
        }

        // The line to show now.
        public string Line()
        {
            string lyric = null;
            if (Playing != null) {
                lyric = Song.LyricAt(playingLyrics, PlayingPosition);
            }
            return DisplayText.Line(rules, Playing, lyric, queue, ShownNotice, PlayerTrouble);
        }

        private RequestOutcome Request(ChatMessage m, string query)
        {
            var outcome = new RequestOutcome { User = m.User, Query = InputBounds.Cut(query, InputBounds.Title),
                                               Source = catalogue.Name };
            if (!m.FromHost && IsBlocked(m.User)) {
                outcome.Result = RequestResult.BlockedUser;
                return outcome;
            }
            if (!m.FromHost && paused) {
                outcome.Result = RequestResult.Paused;
                return outcome;
            }
            if (query.Length == 0) {
                outcome.Result = RequestResult.NoTitle;
                return outcome;
            }
            if (queue.Count >= MaxWaiting) {
                outcome.Result = RequestResult.QueueFull;
                return outcome;
            }
            SongMatch match = catalogue.Match(query);
            Song song = match.Song;
            outcome.Song = song;
            outcome.Others = match.Others;
            outcome.Suggestion = match.Suggestion;
            outcome.Artist = match.Artist;
            outcome.ArtistSongs = match.ArtistSongs;
            outcome.ArtistSongCount = match.ArtistSongCount;
            outcome.LoadingProgress = match.LoadingProgress;
            if (song == null) {
                outcome.Result = RequestResult.UnknownSong;
                return outcome;
            }
            // The streamer's own requests pass every limit.
            bool limited = !m.FromHost;
            if (limited && SongBlocked(song)) {
                outcome.Result = RequestResult.BlockedSong;
                return outcome;
            }
            if (limited && rules.MaxLengthSeconds > 0 && song.LengthSeconds > rules.MaxLengthSeconds) {
                outcome.Result = RequestResult.TooLong;
                return outcome;
            }
            bool playingRequested = Playing != null && !Playing.FromFreeList && ReferenceEquals(Playing.Entry.Song, song);
            if (queue.Contains(song) || playingRequested) {
                outcome.Result = RequestResult.AlreadyListed;
                return outcome;
            }
            if (limited && rules.WaitingPerViewer > 0 && queue.WaitingOf(m.User) >= rules.WaitingPerViewer) {
                outcome.Result = RequestResult.WaitingLimit;
                return outcome;
            }
            double last;
            if (limited && rules.Cooldown == CooldownMode.PerViewer &&
                lastRequestOfViewer.TryGetValue(m.User, out last) && m.At - last < rules.CooldownSeconds) {
                outcome.Result = RequestResult.CoolingDown;
                outcome.SecondsLeft = (int)Math.Ceiling(rules.CooldownSeconds - (m.At - last));
                return outcome;
            }
            if (limited && rules.Cooldown == CooldownMode.PerSong && lastRequestOfSong.TryGetValue(song, out last) &&
                m.At - last < rules.CooldownSeconds) {
                outcome.Result = RequestResult.CoolingDown;
                outcome.SecondsLeft = (int)Math.Ceiling(rules.CooldownSeconds - (m.At - last));
                return outcome;
            }
            // A channel-points redemption was paid for on the platform.
            bool paid = limited && !rules.IsFree(song) && (m.Trust & Chat.ChatTrust.Redeemed) == 0;
            if (paid) {
                int balance = GiftValueOf(m.User);
                if (balance < rules.Price) {
                    outcome.Result = RequestResult.NeedsGift;
                    outcome.Price = rules.Price;
                    outcome.Balance = balance;
                    return outcome;
                }
                giftValue[m.User] = balance - rules.Price;
            }
            lastRequestOfViewer[m.User] = m.At;
            lastRequestOfSong[song] = m.At;
            outcome.Result = RequestResult.Accepted;
            outcome.Paid = paid;
            var entry = new QueueEntry(song, m.User, paid, m.At);
            outcome.Position = queue.Add(entry, rules.PaidBeforeFree);
            if (Playing != null && Playing.FromFreeList && rules.PaidBeforeFree) {
                // A song from the free list fills silence only: a request cuts it.
                log(LogText.CutForRequest(Playing));
                EndPlaying();
            }
            if (Playing == null) {
                StartNext(m.At);
                if (Playing != null && ReferenceEquals(Playing.Entry, entry)) {
                    outcome.Position = 0;
                }
            }
            return outcome;
        }

        private void SkipByHost(ChatMessage m)
        {
            if (Playing == null) {
                return;
            }
            Notice(DisplayText.Skipped(Playing, m.User, true));
            Remember(AnswerKind.Skip, m.User, DisplayText.Skipped(Playing, m.User, true));
            log(LogText.SkippedByHost(Playing));
            EndPlaying();
            StartNext(m.At);
        }

        private void SkipByViewer(ChatMessage m)
        {
            if (Playing == null || Playing.FromFreeList || Playing.Entry.User != m.User) {
                log(LogText.SkipRefused(m.User, Playing));
                return;
            }
            Notice(DisplayText.Skipped(Playing, m.User, false));
            Remember(AnswerKind.Skip, m.User, DisplayText.Skipped(Playing, m.User, false));
            log(LogText.SkippedByViewer(Playing));
            EndPlaying();
            StartNext(m.At);
        }

        // Starts the next request, or a song of the free list when none waits
        // and the streamer wants one; otherwise nothing plays.
        private void StartNext(double at)
        {
            QueueEntry next = queue.TakeNext();
            if (next != null) {
                Begin(new PlayingSong(next, at, false));
                RecordPlayed(Playing);
                return;
            }
            Song filler = NextFreeListSong();
            if (filler != null) {
                Begin(new PlayingSong(new QueueEntry(filler, "", false, at), at, true));
            }
        }

        // The song starts playing: its lyrics are looked up and the playback
        // told.
        private void Begin(PlayingSong p)
        {
            Playing = p;
            queue.Number(p.Entry);
            playingLyrics = catalogue.LyricsOf(p.Entry.Song) ?? new List<LyricLine>();
            playback.Play(p.Entry.Song, p.StartedAt);
            log(LogText.NowPlaying(p));
        }

        // The playing song stops before its end.
        private void EndPlaying()
        {
            Playing = null;
            playback.Stop();
        }

        // A free list found to hold no song of the catalogue is not looked
        // through again (a look matches every title) until the rules or the
        // number of songs change, or half a minute has passed.
        private RequestRules freeListUnplayable;
        private int freeListSongs;
        private double freeListLookedAt;

        private Song NextFreeListSong()
        {
            if (!rules.PlayFreeListWhenIdle || rules.FreeList.Count == 0) {
                return null;
            }
            if (ReferenceEquals(freeListUnplayable, rules) && freeListSongs == catalogue.Count &&
                now - freeListLookedAt < 30) {
                return null;
            }
            for (int tried = 0; tried < rules.FreeList.Count; ++tried) {
                string title = rules.FreeList[nextFreeListIndex % rules.FreeList.Count];
                nextFreeListIndex = (nextFreeListIndex + 1) % rules.FreeList.Count;
                Song song = catalogue.Match(title).Song;
                if (song != null) {
                    return song;
                }
            }
            freeListUnplayable = rules;
            freeListSongs = catalogue.Count;
            freeListLookedAt = now;
            return null;
        }

        private void Notice(string text)
        {
            notice = text;
            noticeAt = now;
        }
    }
}
