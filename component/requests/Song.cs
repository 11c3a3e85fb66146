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
        {
            Title = title;
            Artist = artist ?? "";
            LengthSeconds = lengthSeconds;
            Lyrics = lyrics ?? new List<LyricLine>();
        }

        public string Title { get; private set; }
        public string Artist { get; private set; }
        public int LengthSeconds { get; private set; }
        // Sorted by time.
        public IList<LyricLine> Lyrics { get; private set; }

        // The lyric line sung at that many seconds into the song, or null.
        public string LyricAt(double secondsIn)
        {
            string line = null;
            foreach (LyricLine l in Lyrics) {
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
