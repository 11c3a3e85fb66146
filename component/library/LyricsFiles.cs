// Finds a song's timed lyrics: an .lrc file beside it with the same name,
// else lyrics in its tags. LRC files come in UTF-8 (with or without a byte
// order mark), UTF-16 with a mark, or the Chinese code page 936.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Library
{
    public static class LyricsFiles
    {
        // Larger files are not lyrics.
        private const long MaxLrcBytes = 1 << 20;

        public static string LrcPathFor(string audioPath)
        {
            return Path.ChangeExtension(audioPath, ".lrc");
        }

        public static List<LyricLine> For(string audioPath, Action<string> log)
        {
            string lrc = LrcPathFor(audioPath);
            try {
                var info = new FileInfo(lrc);
                if (info.Exists && info.Length <= MaxLrcBytes) {
                    List<LyricLine> lines = LrcLyrics.Parse(Decode(File.ReadAllBytes(lrc)));
                    if (lines.Count > 0) {
                        return lines;
                    }
                    Log(log, "the lyrics " + lrc + " have no time stamps and are not shown");
                }
            } catch (IOException e) {
                Log(log, "the lyrics " + lrc + " are unreadable: " + e.Message);
            } catch (UnauthorizedAccessException e) {
                Log(log, "the lyrics " + lrc + " are unreadable: " + e.Message);
            }
            string embedded = TagReader.EmbeddedLyrics(audioPath);
            return embedded == null ? new List<LyricLine>() : LrcLyrics.Parse(embedded);
        }

        public static string Decode(byte[] bytes)
        {
            if (bytes.Length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
                return Encoding.UTF8.GetString(bytes, 3, bytes.Length - 3);
            }
            if (bytes.Length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
                return Encoding.Unicode.GetString(bytes, 2, bytes.Length - 2);
            }
            if (bytes.Length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
                return Encoding.BigEndianUnicode.GetString(bytes, 2, bytes.Length - 2);
            }
            try {
                return new UTF8Encoding(false, true).GetString(bytes);
            } catch (DecoderFallbackException) {
            }
            try {
                return Encoding.GetEncoding(936).GetString(bytes);
            } catch (ArgumentException) {
                return Encoding.GetEncoding(28591).GetString(bytes);
            } catch (NotSupportedException) {
                return Encoding.GetEncoding(28591).GetString(bytes);
            }
        }

        private static void Log(Action<string> log, string line)
        {
            if (log != null) {
                log(line);
            }
        }
    }
}
