// A song of the catalogue, with its optional timed lyric lines.
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public sealed class LyricLine
    {
        public LyricLine(double at, string text)
        {
            At = at;
            Text = text;
        }

        // Seconds from the start of the song.
        public double At { get; private set; }
        public string Text { get; private set; }
    }

    public sealed class Song
    {
        public Song(string title, string artist, int lengthSeconds, IList<LyricLine> lyrics)
            : this(title, artist, lengthSeconds, lyrics, null)
        {
        }

        // path: the audio file that plays it; null for a song of the
        // catalogue, which plays in simulated time.
        public Song(string title, string artist, int lengthSeconds, IList<LyricLine> lyrics, string path)
        {
            Title = title;
            Artist = artist ?? "";
            LengthSeconds = lengthSeconds;
            Lyrics = lyrics ?? new List<LyricLine>();
            Path = path;
        }

        public string Title { get; private set; }
        public string Artist { get; private set; }
        // 0 when the file did not say.
        public int LengthSeconds { get; private set; }
        public string Path { get; private set; }
        // The title and artist were read from the file's name (it has no
        // title tag): which of the two is the artist is a guess.
        public bool NamedByFile { get; set; }
        // Sorted by time.
        public IList<LyricLine> Lyrics { get; private set; }

        // The lyric line sung at that many seconds into the song, or null.
        public string LyricAt(double secondsIn)
        {
            return LyricAt(Lyrics, secondsIn);
        }

        public static string LyricAt(IList<LyricLine> lyrics, double secondsIn)
        {
            string line = null;
            foreach (LyricLine l in lyrics) {
                if (l.At > secondsIn) {
                    break;
                }
                line = l.Text;
            }
            return line;
        }

        public override string ToString()
        {
            return Artist.Length == 0 ? Title : Title + " - " + Artist;
        }
    }
}
