// Where and as whom an IRC chat connection logs in.
using System;
using System.Security.Cryptography.X509Certificates;

namespace MirovanMusicBLL.Chat
{
    public sealed class IrcOptions
    {
        public IrcOptions()
        {
            Nick = "mirovan_music";
            ConnectTimeout = TimeSpan.FromSeconds(10);
            IdleTimeout = TimeSpan.FromMinutes(6);
            ReplyBurst = 5;
            ReplyInterval = TimeSpan.FromSeconds(1.6);
            MaxWaitingReplies = 32;
        }

        public string Host { get; set; }
        public int Port { get; set; }
        public bool Tls { get; set; }
        // With '#'.
        public string Channel { get; set; }
        public string Nick { get; set; }
        // Sent with PASS when set; never logged.
        public string Password { get; set; }
        // The streamer's nick: their lines count as the streamer's.
        public string Streamer { get; set; }
        // A certificate trusted in addition to the system's (a server's own
        // self-signed certificate); null for the system's trust only.
        public X509Certificate2 TrustedCertificate { get; set; }
        // The id of the channel-points reward whose redemptions are requests
        // (the custom-reward-id tag); null or empty for none.
        public string RequestReward { get; set; }
        public TimeSpan ConnectTimeout { get; set; }
        // A connection silent this long (no line, not even PING) is dropped
        // and made again.
        public TimeSpan IdleTimeout { get; set; }
        // Replies: a burst, then one per interval (the platform mutes faster
        // accounts); replies beyond MaxWaitingReplies are dropped.
        public int ReplyBurst { get; set; }
        public TimeSpan ReplyInterval { get; set; }
        public int MaxWaitingReplies { get; set; }
    }
}
