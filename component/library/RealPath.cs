// Where a path really is, links resolved: realpath(3) on Unix; on Windows
// the path itself (its linked folders are rare in music libraries and walk
// as plain folders).
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace MirovanMusicBLL.Library
{
    public static class RealPath
    {
        [DllImport("libc", EntryPoint = "realpath", SetLastError = true)]
        private static extern IntPtr realpath(string path, IntPtr resolved);

        [DllImport("libc", EntryPoint = "free")]
        private static extern void free(IntPtr block);

        // Null when the path leads nowhere.
        public static string Of(string path)
        {
            if (Path.DirectorySeparatorChar == '\\') {
                return Directory.Exists(path) ? Path.GetFullPath(path) : null;
            }
            IntPtr resolved = realpath(path, IntPtr.Zero);
            if (resolved == IntPtr.Zero) {
                return null;
            }
            try {
                return Marshal.PtrToStringAnsi(resolved);
            } finally {
                free(resolved);
            }
        }
    }
}
