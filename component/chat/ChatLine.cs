// A chat message as a room's connection delivers it, before the engine gives
// it a time: who wrote it, what, and with what gift.
namespace MirovanMusicBLL.Chat
{
    public sealed class ChatLine
    {
        public ChatLine(string user, string text, int gift, bool fromHost, string account = null)
        {
            User = user ?? "";
            Text = text ?? "";
            Gift = gift;
            FromHost = fromHost;
            Account = string.IsNullOrEmpty(account) ? User : account;
        }

        // The name shown (a display name where the chat has one).
        public string User { get; private set; }
        public string Text { get; private set; }
        public int Gift { get; private set; }
        // Written by the streamer's own account.
        public bool FromHost { get; private set; }
        // The account's login name, which moderators are named by.
        public string Account { get; private set; }
    }
}
