// A folder only this user can enter (mode 0700, made atomically by mkdtemp)
// for the player's control socket, removed on Dispose.
using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

namespace MirovanMusicBLL.Player
{
    public sealed class PrivateFolder : IDisposable
    {
        [DllImport("libc", SetLastError = true)]
        private static extern IntPtr mkdtemp(byte[] template);

        private PrivateFolder(string path)
        {
            Path = path;
        }

        public string Path { get; private set; }

        // In the user's runtime folder when there is one, else the temp folder.
        public static PrivateFolder Create(string prefix)
        {
            string parent = Environment.GetEnvironmentVariable("XDG_RUNTIME_DIR");
            if (string.IsNullOrEmpty(parent) || !Directory.Exists(parent)) {
                parent = System.IO.Path.GetTempPath();
            }
            byte[] template = Encoding.UTF8.GetBytes(System.IO.Path.Combine(parent, prefix + "-XXXXXX") + "\0");
            if (mkdtemp(template) == IntPtr.Zero) {
                throw new IOException("no private folder in " + parent + " (errno " + Marshal.GetLastWin32Error() + ")");
            }
            return new PrivateFolder(Encoding.UTF8.GetString(template, 0, template.Length - 1));
        }

        public void Dispose()
        {
            try {
                Directory.Delete(Path, true);
            } catch (IOException) {
            } catch (UnauthorizedAccessException) {
            }
        }
    }
}
