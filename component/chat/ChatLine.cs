// A chat message as a room's connection delivers it, before the engine gives
// it a time: who wrote it, what, with what gift, and what the chat vouches
// for about its sender.
using System;

namespace MirovanMusicBLL.Chat
{
    // What the chat itself vouches for about a sender, beyond the name.
    [Flags]
    public enum ChatTrust
    {
        None = 0,
        // Account is the sender's own (a logged-in account the server names,
        // or a name the ingest's token holder gives): the moderators of the
        // settings file are matched against it.
        Account = 1,
        // The chat says the sender moderates the room (a moderator badge, a
        // channel operator).
        Moderator = 2,
        // A request the viewer paid for on the platform (a channel-points
        // reward): it passes the gift price.
        Redeemed = 4,
    }

    public sealed class ChatLine
    {
        public ChatLine(string user, string text, int gift, bool fromHost, string account = null,
                        ChatTrust trust = ChatTrust.Account)
        {
            User = user ?? "";
            Text = text ?? "";
            Gift = gift;
            FromHost = fromHost;
            Account = string.IsNullOrEmpty(account) ? User : account;
            Trust = trust;
        }

        // The name shown (a display name where the chat has one).
        public string User { get; private set; }
        public string Text { get; private set; }
        public int Gift { get; private set; }
        // Written by the streamer's own account, as the chat vouches.
        public bool FromHost { get; private set; }
        // The account's login name, which moderators are named by.
        public string Account { get; private set; }
        public ChatTrust Trust { get; private set; }
    }
}
