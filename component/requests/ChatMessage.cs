// One line of the room's chat: who wrote it, what, with what gift, when.
namespace MirovanMusicBLL.Requests
{
    public sealed class ChatMessage
    {
        public ChatMessage(double at, string user, string text, int gift, bool fromHost)
        {
            At = at;
            User = user ?? "";
            Text = text ?? "";
            Gift = gift;
            FromHost = fromHost;
        }

        // Seconds since the chat connection began.
        public double At { get; private set; }
        public string User { get; private set; }
        public string Text { get; private set; }
        // The value of a gift sent with the line; 0 for none.
        public int Gift { get; private set; }
        // Written by the room's streamer.
        public bool FromHost { get; private set; }
    }
}
