// One line of the room's chat: who wrote it, what, with what gift, when.
// Names and texts are kept to one line and cut to InputBounds.
namespace MirovanMusicBLL.Requests
{
    public sealed class ChatMessage
    {
        public ChatMessage(double at, string user, string text, int gift, bool fromHost, string account = null)
        {
            At = at;
            User = Name(user);
            Text = InputBounds.OneLine(InputBounds.Cut(text, InputBounds.Text));
            Gift = gift;
            FromHost = fromHost;
            Account = string.IsNullOrEmpty(account) ? User : Name(account);
        }

        private static string Name(string name)
        {
            return InputBounds.Cut(InputBounds.OneLine(name).Trim(), InputBounds.User).TrimEnd();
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
    }
}
