// Which files of a music folder are songs: by their extension.
using System;
using System.Collections.Generic;
using System.IO;

namespace MirovanMusicBLL.Library
{
    public static class AudioFiles
    {
        private static readonly HashSet<string> extensions =
            new HashSet<string>(StringComparer.OrdinalIgnoreCase) { ".mp3", ".flac", ".ogg", ".oga", ".opus",
                                                                   ".m4a", ".wav" };

        public static bool IsAudio(string path)
        {
            return extensions.Contains(Path.GetExtension(path));
        }

        // The MIME type the tag library reads a file as; null to let it
        // judge by the extension.
        public static string TagMimeType(string path)
        {
            string ext = Path.GetExtension(path);
            if (string.Equals(ext, ".opus", StringComparison.OrdinalIgnoreCase) ||
                string.Equals(ext, ".oga", StringComparison.OrdinalIgnoreCase)) {
                return "taglib/ogg";
            }
            return null;
        }
    }
}
