// Where the settings form and its script send their notifications.
namespace MirovanMusicBLL
{
    // The plug-in's window in the component (NotifierSink), a recorder in
    // tests.
    public interface INotificationSink
    {
        void SetInt(string key, int value);
        void SetString(string key, string value);
        // rgb holds the colour 0xRRGGBB in its low 24 bits.
        void SetColor(string key, int rgb);
        void Log(string line);
    }
}
