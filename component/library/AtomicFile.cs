// Writes a file so that a reader, or a crash at any moment, finds the old
// content or the new one, never a mix: a temporary file in the same folder,
// flushed to disk, then put in place by rename.
using System;
using System.IO;

namespace MirovanMusicBLL.Library
{
    public static class AtomicFile
    {
        public static void Write(string path, Action<Stream> write)
        {
            string folder = Path.GetDirectoryName(Path.GetFullPath(path));
            Directory.CreateDirectory(folder);
            string temp = Path.Combine(folder, "." + Path.GetFileName(path) + "." + Guid.NewGuid().ToString("N") +
                                                   ".tmp");
            try {
                using (var stream = new FileStream(temp, FileMode.CreateNew, FileAccess.Write, FileShare.None)) {
                    write(stream);
                    stream.Flush(true);
                }
                if (File.Exists(path)) {
                    File.Replace(temp, path, null);
                } else {
                    File.Move(temp, path);
                }
            } finally {
                if (File.Exists(temp)) {
                    File.Delete(temp);
                }
            }
        }
    }
}
