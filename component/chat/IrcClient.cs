// A chat connection to one IRC channel, written over System.Net.Sockets and
// SslStream: logs in (CAP REQ for tags, PASS, NICK, USER), joins, answers
// PING, hands every PRIVMSG of the channel to its owner, sends replies at a
// bounded rate, and after any drop connects again with back-off.
//
// States, each change logged: Disconnected (not started or stopped),
// Connecting (socket, TLS, log-in), Registered (the welcome reply came),
// Waiting (the back-off before the next attempt). The back-off counts
// attempts from the last welcome: a server that accepts the socket and then
// refuses the log-in is retried more and more slowly.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Net.Security;
using System.Net.Sockets;
using System.Security.Cryptography.X509Certificates;
using System.Text;
using System.Threading;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Chat
{
    public enum IrcState
    {
        Disconnected,
        Connecting,
        Registered,
        Waiting,
    }

    public sealed class IrcClient : IDisposable
    {
        // Tags the platform's chat offers: display names, bits, badges.
        public const string Capabilities = "twitch.tv/tags twitch.tv/commands";
        // What IRCv3 servers offer of who a sender is: the account tag on
        // each message, account changes and accounts on joining, and every
        // channel status in NAMES. Asked for one by one: a server refuses a
        // request with any capability it does not know.
        public static readonly string[] AccountCapabilities = { "account-tag", "account-notify extended-join",
                                                                "multi-prefix" };
        // The longest wait between two attempts to connect.
        public static readonly TimeSpan LongestWait = TimeSpan.FromSeconds(30);

        private static readonly Encoding Utf8 = new UTF8Encoding(false, false);
        private static readonly TimeSpan MalformedLogInterval = TimeSpan.FromSeconds(10);

        private readonly IrcOptions options;
        private readonly IReconnectPolicy policy;
        private readonly Action<ChatLine> deliver;
        private readonly Action<string> log;
        private readonly object sync = new object();
        private readonly object writeSync = new object();
        private readonly ManualResetEvent stopped = new ManualResetEvent(false);
        private readonly AutoResetEvent replyWaiting = new AutoResetEvent(false);
        private readonly LinkedList<string> replies = new LinkedList<string>();
        private readonly Stopwatch clock = Stopwatch.StartNew();
        private readonly SendRate rate;
        private readonly ChannelMembers members;
        // Capabilities the server acknowledged on this connection.
        private readonly HashSet<string> acknowledged = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
        private Thread reader;
        private Thread sender;
        private TcpClient socket;
        private Stream stream;
        private IrcState state = IrcState.Disconnected;
        private bool joined;
        private bool stopping;
        private int welcomes;
        private int droppedReplies;
        private int malformed;
        private TimeSpan? malformedLoggedAt;

        public IrcClient(IrcOptions options, IReconnectPolicy policy, Action<ChatLine> deliver, Action<string> log)
        {
            if (options == null) {
                throw new ArgumentNullException("options");
            }
            if (string.IsNullOrEmpty(options.Host) || options.Port < 1 || options.Port > 65535) {
                throw new ArgumentException("an IRC connection needs a host and a port from 1 to 65535");
            }
            if (string.IsNullOrEmpty(options.Channel) || options.Channel[0] != '#') {
                throw new ArgumentException("an IRC channel begins with '#'");
            }
            this.options = options;
            this.policy = policy ?? DefaultPolicy(Environment.TickCount);
            members = new ChannelMembers(options.Channel);
            this.deliver = deliver ?? (line => { });
            this.log = log ?? (line => { });
            rate = new SendRate(Math.Max(1, options.ReplyBurst), options.ReplyInterval);
        }

        // The back-off of a client given none: from 1 s, doubling, at most
        // LongestWait, so that the client is back within that time of any
        // outage's end.
        public static IReconnectPolicy DefaultPolicy(int seed)
        {
            return new ExponentialBackoff(TimeSpan.FromSeconds(1), LongestWait, seed);
        }

        // Raised on the connection's thread after each change of state.
        public event Action<IrcState> StateChanged;

        public IrcState State
        {
            get {
                lock (sync) {
                    return state;
                }
            }
        }

        // How many times the server has welcomed this client.
        public int Welcomes
        {
            get {
                lock (sync) {
                    return welcomes;
                }
            }
        }

        public string Where
        {
            get {
                return string.Format(CultureInfo.InvariantCulture, "{0}{1}:{2}/{3}", options.Tls ? "ircs://" : "irc://",
                                     options.Host, options.Port, options.Channel);
            }
        }

        public void Start()
        {
            lock (sync) {
                if (reader != null) {
                    return;
                }
                reader = new Thread(Run) { IsBackground = true, Name = "MirovanMusic chat" };
                sender = new Thread(SendReplies) { IsBackground = true, Name = "MirovanMusic chat replies" };
            }
            reader.Start();
            sender.Start();
        }

        // Ends the connection: wakes a wait, closes the socket under a
        // blocked read, joins both threads. True when they have ended.
        public bool Stop(TimeSpan timeout)
        {
            Thread r, s;
            lock (sync) {
                stopping = true;
                r = reader;
                s = sender;
                CloseConnection();
            }
            stopped.Set();
            replyWaiting.Set();
            var deadline = Stopwatch.StartNew();
            bool ended = r == null || r.Join(timeout);
            TimeSpan left = timeout - deadline.Elapsed;
            return (s == null || s.Join(left > TimeSpan.Zero ? left : TimeSpan.Zero)) && ended;
        }

        public void Dispose()
        {
            Stop(TimeSpan.FromSeconds(2));
        }

        // Queues a reply to the channel; false when too many wait already.
        // Replies wait through a reconnect.
        public bool Say(string text)
        {
            if (string.IsNullOrEmpty(text)) {
                return false;
            }
            lock (sync) {
                if (replies.Count >= options.MaxWaitingReplies) {
                    if (droppedReplies++ == 0) {
                        log("Chat: too many replies are waiting, so further ones are dropped until the queue drains.");
                    }
                    return false;
                }
                replies.AddLast(text);
            }
            replyWaiting.Set();
            return true;
        }

        private void Run()
        {
            int attempt = 0;
            try {
                while (!IsStopping()) {
                    SetState(IrcState.Connecting);
                    try {
                        RunConnection(ref attempt);
                    } catch (Exception e) {
                        if (!IsStopping()) {
                            log(Sentence("Chat: the connection to " + Where + " ended: " + e.Message));
                        }
                    } finally {
                        lock (sync) {
                            CloseConnection();
                            joined = false;
                        }
                    }
                    if (IsStopping()) {
                        break;
                    }
                    ++attempt;
                    TimeSpan delay = policy.DelayBefore(attempt);
                    SetState(IrcState.Waiting);
                    log(string.Format(CultureInfo.InvariantCulture, "Chat: attempt {0} to connect in {1:0.0} seconds.", attempt,
                                      delay.TotalSeconds));
                    stopped.WaitOne(delay);
                }
            } catch (Exception e) {
                // Nothing may leave this thread: it would end the host.
                log(Sentence("Chat stopped by an error: " + e.Message));
            }
            SetState(IrcState.Disconnected);
        }

        private void RunConnection(ref int attempt)
        {
            var tcp = new TcpClient();
            lock (sync) {
                if (stopping) {
                    tcp.Close();
                    return;
                }
                socket = tcp;
            }
            IAsyncResult pending = tcp.BeginConnect(options.Host, options.Port, null, null);
            int woke = WaitHandle.WaitAny(new[] { pending.AsyncWaitHandle, stopped }, options.ConnectTimeout);
            if (woke != 0) {
                throw new IOException(woke == 1 ? "stopped" : "no answer within the connect timeout");
            }
            tcp.EndConnect(pending);
            tcp.NoDelay = true;
            Stream s = tcp.GetStream();
            s.ReadTimeout = (int)options.ConnectTimeout.TotalMilliseconds;
            if (options.Tls) {
                var tls = new SslStream(s, false, CheckCertificate);
                tls.AuthenticateAsClient(options.Host);
                s = tls;
            }
            lock (sync) {
                if (stopping) {
                    return;
                }
                stream = s;
            }
            lock (sync) {
                members.Clear();
                acknowledged.Clear();
            }
            Write(IrcLine.Format("CAP", "REQ", Capabilities));
            foreach (string c in AccountCapabilities) {
                Write(IrcLine.Format("CAP", "REQ", c));
            }
            if (!string.IsNullOrEmpty(options.Password)) {
                Write(IrcLine.Format("PASS", options.Password));
            }
            string nick = options.Nick;
            Write(IrcLine.Format("NICK", nick));
            Write(IrcLine.Format("USER", nick, "0", "*", nick));
            Write(IrcLine.Format("CAP", "END"));
            // Until the welcome, a silent server is given the connect timeout.
            s.ReadTimeout = (int)options.ConnectTimeout.TotalMilliseconds;
            var lines = new LineReader(s, IrcLine.MaxTagBytes + 1 + IrcLine.MaxLineBytes);
            int skipped = 0;
            var loggingIn = Stopwatch.StartNew();
            while (true) {
                if (State == IrcState.Connecting && loggingIn.Elapsed > options.ConnectTimeout) {
                    throw new IOException("no welcome reply within the connect timeout");
                }
                string text = lines.ReadLine();
                if (lines.Skipped != skipped) {
                    skipped = lines.Skipped;
                    Malformed("a line over the length limit");
                }
                if (text == null) {
                    throw new IOException("the server closed the connection");
                }
                if (text.Length == 0) {
                    continue;
                }
                string error;
                IrcLine line = IrcLine.Parse(text, out error);
                if (line == null) {
                    Malformed(error);
                    continue;
                }
                if (Handle(line, ref nick)) {
                    attempt = 0;
                }
            }
        }

        // Acts on one line; true for the welcome reply.
        private bool Handle(IrcLine line, ref string nick)
        {
            lock (sync) {
                members.Apply(line, nick);
            }
            switch (line.Command) {
            case "CAP":
                // CAP <nick> ACK :caps
                if (string.Equals(line.Param(1), "ACK", StringComparison.OrdinalIgnoreCase) && line.Param(2) != null) {
                    lock (sync) {
                        foreach (string c in line.Param(2).Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries)) {
                            acknowledged.Add(c.TrimStart('-', '='));
                        }
                    }
                }
                return false;
            case "NICK":
                if (string.Equals(line.Nick, nick, StringComparison.OrdinalIgnoreCase) && line.Param(0) != null) {
                    nick = line.Param(0);
                }
                return false;
            case "PING":
                Write(IrcLine.Format("PONG", line.Param(0) ?? ""));
                return false;
            case "001":
                lock (sync) {
                    ++welcomes;
                    if (stream != null) {
                        stream.ReadTimeout = (int)options.IdleTimeout.TotalMilliseconds;
                    }
                }
                SetState(IrcState.Registered);
                log("Chat: registered on " + options.Host + " as " + nick + ".");
                Write(IrcLine.Format("JOIN", options.Channel));
                return true;
            case "433":
                // The nickname is taken: try another before the welcome.
                if (State == IrcState.Connecting && nick.Length < 30) {
                    nick += "_";
                    Write(IrcLine.Format("NICK", nick));
                }
                return false;
            case "432":
                log("Chat: the server refused the nick " + nick + " (" + Shorten(line.Param(2) ?? "erroneous nickname") +
                    ").");
                return false;
            case "464":
                log("Chat: the server refused the password (the token) of " + nick + ".");
                return false;
            case "JOIN":
                if (string.Equals(line.Nick, nick, StringComparison.OrdinalIgnoreCase) && SameChannel(line.Param(0))) {
                    lock (sync) {
                        joined = true;
                    }
                    log("Chat: joined " + options.Channel + ".");
                    replyWaiting.Set();
                }
                return false;
            case "ERROR":
                log(Sentence("Chat: the server said: " + Shorten(line.Param(0) ?? "")));
                return false;
            case "PRIVMSG":
                if (line.Nick != null && SameChannel(line.Param(0)) && line.Params.Count >= 2) {
                    Deliver(line);
                }
                return false;
            default:
                return false;
            }
        }

        private void Deliver(IrcLine line)
        {
            ChatLine chat;
            lock (sync) {
                chat = Interpret(line, acknowledged.Contains("twitch.tv/tags"), acknowledged.Contains("account-tag"),
                                 members, options);
            }
            if (chat == null) {
                return;
            }
            try {
                deliver(chat);
            } catch (Exception e) {
                log(Sentence("Chat: a message could not be handed on: " + e.Message));
            }
        }

        // A PRIVMSG of the channel as a chat line: its shown name, text and
        // gift, and what the server vouches for about its sender. On the main
        // platform (its tags acknowledged) the nick is the sender's login and
        // the badges say who is the broadcaster and who moderates; on other
        // servers an account comes only from the account tag or the accounts
        // the server announced, and channel operators moderate; the streamer
        // is the streamer's account, or the streamer's nick while it is a
        // channel operator. A channel-points redemption of the reward the
        // settings name is a request of its message. Null for nothing to hand
        // on.
        public static ChatLine Interpret(IrcLine line, bool platform, bool accountTags, ChannelMembers members,
                                         IrcOptions options)
        {
            string nick = line.Nick;
            if (nick == null || line.Params.Count < 2) {
                return null;
            }
            string user = line.Tag("display-name");
            if (InputBounds.IsBlank(user)) {
                user = nick;
            }
            int gift = 0;
            string bits = line.Tag("bits");
            long value;
            if (bits != null && long.TryParse(bits, NumberStyles.None, CultureInfo.InvariantCulture, out value)) {
                gift = (int)Math.Min(value, int.MaxValue);
            }
            string streamer = string.IsNullOrEmpty(options.Streamer) ? options.Channel.Substring(1) : options.Streamer;
            string text = line.Params[1];
            string account;
            var trust = ChatTrust.None;
            bool fromHost;
            if (platform) {
                account = nick;
                trust |= ChatTrust.Account;
                string badges = line.Tag("badges") ?? "";
                string userId = line.Tag("user-id");
                fromHost = HasBadge(badges, "broadcaster") || Same(nick, streamer) ||
                           (!string.IsNullOrEmpty(userId) && userId == line.Tag("room-id"));
                if (HasBadge(badges, "moderator") || line.Tag("mod") == "1") {
                    trust |= ChatTrust.Moderator;
                }
                string reward = line.Tag("custom-reward-id");
                if (!string.IsNullOrEmpty(reward) && !string.IsNullOrEmpty(options.RequestReward) &&
                    reward == options.RequestReward) {
                    string wish = text.Trim();
                    if (!wish.StartsWith(RequestRules.RequestWord, StringComparison.Ordinal)) {
                        wish = RequestRules.RequestWord + " " + wish;
                    }
                    return new ChatLine(user, wish, gift, fromHost, account, trust | ChatTrust.Redeemed);
                }
            } else {
                account = accountTags ? line.Tag("account") : members.AccountOf(nick);
                if (account == "*") {
                    account = null;
                }
                bool op = members.IsOperator(nick);
                if (op) {
                    trust |= ChatTrust.Moderator;
                }
                if (!string.IsNullOrEmpty(account)) {
                    trust |= ChatTrust.Account;
                }
                fromHost = (account != null && Same(account, streamer)) || (op && Same(nick, streamer));
                if (account == null) {
                    account = nick;
                }
            }
            return new ChatLine(user, text, gift, fromHost, account, trust);
        }

        // A badge of the platform's badges tag ("broadcaster/1,subscriber/12").
        private static bool HasBadge(string badges, string name)
        {
            foreach (string b in badges.Split(',')) {
                int slash = b.IndexOf('/');
                if ((slash < 0 ? b : b.Substring(0, slash)) == name) {
                    return true;
                }
            }
            return false;
        }

        private static bool Same(string a, string b)
        {
            return a != null && b != null && string.Equals(a, b, StringComparison.OrdinalIgnoreCase);
        }

        private void SendReplies()
        {
            try {
                while (!IsStopping()) {
                    string text = null;
                    TimeSpan wait = Timeout.InfiniteTimeSpan;
                    lock (sync) {
                        if (joined && replies.Count > 0) {
                            wait = rate.Wait(clock.Elapsed);
                            if (wait == TimeSpan.Zero && rate.TryTake(clock.Elapsed)) {
                                text = replies.First.Value;
                                replies.RemoveFirst();
                                droppedReplies = 0;
                            }
                        }
                    }
                    if (text == null) {
                        replyWaiting.WaitOne(wait);
                        continue;
                    }
                    try {
                        Write(IrcLine.Format("PRIVMSG", options.Channel, text));
                    } catch (Exception) {
                        // The connection dropped under the reply: it waits
                        // for the next one.
                        lock (sync) {
                            replies.AddFirst(text);
                        }
                    }
                }
            } catch (Exception e) {
                log(Sentence("Chat replies stopped by an error: " + e.Message));
            }
        }

        private void Write(string line)
        {
            Stream s;
            lock (sync) {
                s = stream;
            }
            if (s == null) {
                throw new IOException("not connected");
            }
            byte[] bytes = Utf8.GetBytes(line + "\r\n");
            lock (writeSync) {
                s.Write(bytes, 0, bytes.Length);
                s.Flush();
            }
        }

        private bool CheckCertificate(object sender, X509Certificate certificate, X509Chain chain,
                                      SslPolicyErrors errors)
        {
            if (errors == SslPolicyErrors.None) {
                return true;
            }
            X509Certificate2 trusted = options.TrustedCertificate;
            if (trusted != null && certificate != null &&
                string.Equals(certificate.GetCertHashString(), trusted.GetCertHashString(),
                              StringComparison.OrdinalIgnoreCase)) {
                return true;
            }
            log("Chat: the certificate of " + options.Host + " is not trusted (" + errors + ").");
            return false;
        }

        private void Malformed(string error)
        {
            TimeSpan now = clock.Elapsed;
            lock (sync) {
                ++malformed;
                if (malformedLoggedAt.HasValue && now - malformedLoggedAt.Value < MalformedLogInterval) {
                    return;
                }
                malformedLoggedAt = now;
            }
            log(string.Format(CultureInfo.InvariantCulture, "Chat: a line was skipped ({0}); {1} so far.", error,
                              malformed));
        }

        private bool SameChannel(string channel)
        {
            return string.Equals(channel, options.Channel, StringComparison.OrdinalIgnoreCase);
        }

        private bool IsStopping()
        {
            lock (sync) {
                return stopping;
            }
        }

        private void SetState(IrcState next)
        {
            lock (sync) {
                if (state == next) {
                    return;
                }
                state = next;
            }
            log("Chat " + StateWords(next) + " (" + Where + ").");
            Action<IrcState> changed = StateChanged;
            if (changed != null) {
                try {
                    changed(next);
                } catch (Exception) {
                }
            }
        }

        // Called under sync.
        private void CloseConnection()
        {
            if (stream != null) {
                try {
                    stream.Dispose();
                } catch (Exception) {
                }
                stream = null;
            }
            if (socket != null) {
                try {
                    socket.Close();
                } catch (Exception) {
                }
                socket = null;
            }
        }

        private static string StateWords(IrcState s)
        {
            switch (s) {
            case IrcState.Connecting:
                return "connecting";
            case IrcState.Registered:
                return "registered";
            case IrcState.Waiting:
                return "waiting to connect again";
            default:
                return "disconnected";
            }
        }

        private static string Sentence(string text)
        {
            return Requests.LogText.Sentence(text);
        }

        private static string Shorten(string text)
        {
            return text.Length <= 200 ? text : text.Substring(0, 200) + "…";
        }
    }
}
