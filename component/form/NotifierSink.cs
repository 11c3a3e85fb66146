// The component's notification sink: the plug-in's window.
namespace MirovanMusicBLL
{
    // Sends through Notifier to the window that "init:" announced, on the
    // calling thread; the window's answer arrives before each call returns.
    public sealed class NotifierSink : INotificationSink
    {
        public static readonly NotifierSink Instance = new NotifierSink();

        private NotifierSink()
        {
        }

        public void SetInt(string key, int value)
        {
            Notifier.SetInt(key, value);
        }

        public void SetString(string key, string value)
        {
            Notifier.SetString(key, value);
        }

        public void SetColor(string key, int rgb)
        {
            Notifier.SetColor(key, rgb);
        }

        public void Log(string line)
        {
            Notifier.Log(line);
        }
    }
}
