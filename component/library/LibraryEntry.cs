// One audio file of the library as the index keeps it: where it is, the
// size and time of change that tell whether it must be read again, and what
// its tags said (or why it could not be read).
using System;
using System.Globalization;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Library
{
    public sealed class LibraryEntry
    {
        public string Path { get; set; }
        public long Size { get; set; }
        // Last write time, UTC ticks.
        public long ModifiedTicks { get; set; }
        public string Title { get; set; }
        public string Artist { get; set; }
        public string Album { get; set; }
        // The title and artist come from the file's name.
        public bool NamedByFile { get; set; }
        // 0 when the file did not say.
        public double DurationSeconds { get; set; }
        // Null for a readable file; else why it was skipped.
        public string Error { get; set; }

        public bool IsReadable
        {
            get { return Error == null; }
        }

        public bool SameFileAs(long size, long modifiedTicks)
        {
            return Size == size && ModifiedTicks == modifiedTicks;
        }

        public Song ToSong()
        {
            int length = DurationSeconds > 0 ? Math.Max(1, (int)Math.Round(DurationSeconds)) : 0;
            return new Song(Title, Artist, length, null, Path) { NamedByFile = NamedByFile };
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "{0} ({1} - {2}, {3:0.0} s)", Path, Title, Artist,
                                 DurationSeconds);
        }
    }
}
