// One line of the room's chat: who wrote it, what, with what gift, when.
// Names and texts are kept to one line, cleaned of what would reorder the
// line (ChatText), and cut to InputBounds.
using MirovanMusicBLL.Chat;

namespace MirovanMusicBLL.Requests
{
    public sealed class ChatMessage
    {
        public ChatMessage(double at, string user, string text, int gift, bool fromHost, string account = null,
                           ChatTrust trust = ChatTrust.Account)
        {
            At = at;
            User = Name(user);
            Text = InputBounds.OneLine(InputBounds.Cut(ChatText.Clean(text), InputBounds.Text));
            Gift = gift;
            FromHost = fromHost;
            Account = string.IsNullOrEmpty(account) ? User : Name(account);
            Trust = trust;
        }

        private static string Name(string name)
        {
            return InputBounds.Cut(InputBounds.OneLine(ChatText.Clean(name)).Trim(), InputBounds.User).TrimEnd();
        }

        // Seconds since the chat connection began.
        public double At { get; private set; }
        public string User { get; private set; }
        public string Text { get; private set; }
        // The value of a gift sent with the line; 0 for none.
        public int Gift { get; private set; }
        // Written by the room's streamer.
        public bool FromHost { get; private set; }
        // The chat account's login (moderators are named by it); the user
        // name where the chat has no separate login.
        public string Account { get; private set; }
        // What the chat vouches for about the sender.
        public ChatTrust Trust { get; private set; }
    }
}
