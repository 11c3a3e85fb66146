// File names that are not UTF-8 (GBK or Big5 names of old Chinese
// collections, on Unix): the runtime lists them with U+FFFD for the bytes it
// can't read and then can't open them by that name. Here the folder is read
// as bytes (readdir), and each such file gets a link with a UTF-8 name (its
// name read as GBK or Big5 where the bytes are well formed) in a folder of
// the component's own, one sub-folder per file: the library, the tag reader
// and the player use the link. Nothing here runs on Windows, whose names are
// UTF-16.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Security.Cryptography;
using System.Text;

namespace MirovanMusicBLL.Library
{
    public static class RawNames
    {
        [DllImport("libc", EntryPoint = "opendir", SetLastError = true)]
        private static extern IntPtr opendir(string name);

        [DllImport("libc", EntryPoint = "readdir", SetLastError = true)]
        private static extern IntPtr readdir(IntPtr dir);

        [DllImport("libc", EntryPoint = "closedir")]
        private static extern int closedir(IntPtr dir);

        [DllImport("libc", EntryPoint = "symlink", SetLastError = true)]
        private static extern int symlink(byte[] target, string linkpath);

        // glibc's struct dirent on 64-bit systems: d_ino, d_off (8 bytes
        // each), d_reclen (2), d_type (1), then the name.
        private const int NameOffset = 19;

        public static bool Supported
        {
            get { return Path.DirectorySeparatorChar == '/'; }
        }

        // The names in the folder that are not UTF-8, as bytes.
        public static List<byte[]> NotUtf8(string folder)
        {
            var names = new List<byte[]>();
            IntPtr dir = opendir(folder);
            if (dir == IntPtr.Zero) {
                return names;
            }
            try {
                var strict = new UTF8Encoding(false, true);
                IntPtr entry;
                while ((entry = readdir(dir)) != IntPtr.Zero) {
                    var bytes = new List<byte>();
                    for (int i = NameOffset; i < NameOffset + 256; ++i) {
                        byte b = Marshal.ReadByte(entry, i);
                        if (b == 0) {
                            break;
                        }
                        bytes.Add(b);
                    }
                    byte[] name = bytes.ToArray();
                    try {
                        strict.GetString(name);
                    } catch (DecoderFallbackException) {
                        names.Add(name);
                    }
                }
            } finally {
                closedir(dir);
            }
            return names;
        }

        // The name as meant: GBK or Big5 where well formed, else UTF-8 with
        // U+FFFD for what can't be read.
        public static string Decode(byte[] name)
        {
            var latin = new StringBuilder(name.Length);
            foreach (byte b in name) {
                latin.Append((char)b);
            }
            string text = LegacyText.Repair(latin.ToString());
            foreach (char c in text) {
                if (c >= 0x80 && c <= 0xFF) {
                    return Encoding.UTF8.GetString(name);  // not Chinese either
                }
            }
            return text;
        }

        // A link in `links` to folder/name, with the name decoded; its path,
        // or null (and the reason in `why`) when it can't be made.
        public static string Link(string folder, byte[] name, string links, out string why)
        {
            why = null;
            string readable = Decode(name).Replace('/', '_');
            string id;
            using (SHA1 sha = SHA1.Create()) {
                byte[] where = Encoding.UTF8.GetBytes(folder + "/");
                var all = new byte[where.Length + name.Length];
                where.CopyTo(all, 0);
                name.CopyTo(all, where.Length);
                id = BitConverter.ToString(sha.ComputeHash(all), 0, 8).Replace("-", "").ToLowerInvariant();
            }
            string sub = Path.Combine(links, id);
            string link = Path.Combine(sub, readable);
            try {
                Directory.CreateDirectory(sub);
                if (File.Exists(link) || Directory.Exists(link)) {
                    return link;
                }
                byte[] folderBytes = Encoding.UTF8.GetBytes(folder.TrimEnd('/') + "/");
                var target = new byte[folderBytes.Length + name.Length + 1];
                folderBytes.CopyTo(target, 0);
                name.CopyTo(target, folderBytes.Length);
                if (symlink(target, link) != 0) {
                    why = "no link could be made for it (error " + Marshal.GetLastWin32Error() + ")";
                    return null;
                }
                return link;
            } catch (Exception e) {
                if (!(e is IOException || e is UnauthorizedAccessException)) {
                    throw;
                }
                why = "no link could be made for it (" + e.Message + ")";
                return null;
            }
        }
    }
}
