// Audio files for the tests, made on the spot with ffmpeg: tones of a given
// length in a format given by the extension, with the tags asked for; and
// temporary folders that are removed afterwards.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Text;
using System.Threading;

namespace MirovanMusicBLL.Tests
{
    // A folder of its own for one case (its music, its data), removed afterwards.
    public sealed class MusicFolder : IDisposable
    {
        public MusicFolder(string what)
        {
            Path = System.IO.Path.Combine(System.IO.Path.GetTempPath(),
                                          "mirovan-" + what + "-" + Guid.NewGuid().ToString("N").Substring(0, 12));
            Directory.CreateDirectory(Path);
        }

        public string Path { get; private set; }

        public string File(string name)
        {
            return System.IO.Path.Combine(Path, name);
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

    public static class AudioFixtures
    {
        // A tone of `seconds` at `hertz` written to `path` (format by its
        // extension), tagged with title and artist when given.
        public static string Tone(string path, double seconds, string title = null, string artist = null,
                                  int hertz = 440, string lyrics = null)
        {
            var args = new List<string> { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                          string.Format(CultureInfo.InvariantCulture,
                                                        "sine=frequency={0}:duration={1}:sample_rate=48000", hertz,
                                                        seconds) };
            string ext = System.IO.Path.GetExtension(path).ToLowerInvariant();
            if (ext == ".opus") {
                args.AddRange(new[] { "-c:a", "libopus" });
            } else if (ext == ".ogg") {
                args.AddRange(new[] { "-c:a", "libvorbis" });
            } else if (ext == ".m4a") {
                args.AddRange(new[] { "-c:a", "aac" });
            }
            if (title != null) {
                args.AddRange(new[] { "-metadata", "title=" + title });
            }
            if (artist != null) {
                args.AddRange(new[] { "-metadata", "artist=" + artist });
            }
            if (lyrics != null) {
                args.AddRange(new[] { "-metadata", "lyrics=" + lyrics });
            }
            args.Add(path);
            Run("ffmpeg", args);
            return path;
        }

        public static void Run(string program, IList<string> args)
        {
            var info = new ProcessStartInfo(program, Quote(args)) {
                UseShellExecute = false,
                RedirectStandardError = true,
                RedirectStandardOutput = true,
                StandardErrorEncoding = Encoding.UTF8,
                StandardOutputEncoding = Encoding.UTF8,
            };
            using (Process p = Process.Start(info)) {
                string err = null;
                var reader = new Thread(() => err = p.StandardError.ReadToEnd());
                reader.Start();
                p.StandardOutput.ReadToEnd();
                if (!p.WaitForExit(60000)) {
                    p.Kill();
                    throw new CheckFailed(program + " did not finish");
                }
                reader.Join();
                if (p.ExitCode != 0) {
                    throw new CheckFailed(program + " failed: " + err);
                }
            }
        }

        private static string Quote(IList<string> args)
        {
            var sb = new StringBuilder();
            foreach (string a in args) {
                if (sb.Length > 0) {
                    sb.Append(' ');
                }
                sb.Append('"').Append(a.Replace("\\", "\\\\").Replace("\"", "\\\"")).Append('"');
            }
            return sb.ToString();
        }
    }

    public static class Wait
    {
        // Polls the condition until it holds or the deadline passes.
        public static bool Until(Func<bool> condition, TimeSpan deadline)
        {
            var clock = Stopwatch.StartNew();
            while (true) {
                if (condition()) {
                    return true;
                }
                if (clock.Elapsed > deadline) {
                    return false;
                }
                Thread.Sleep(10);
            }
        }
    }
}
