// The output devices the player knows, as `mpv --audio-device=help` lists
// them: "  'name' (description)" a line. For the form's choice of device.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Text;
using System.Threading;

namespace MirovanMusicBLL.Player
{
    public static class AudioDevices
    {
        // The device names of the listing's lines; other lines are ignored.
        public static List<string> Parse(string listing)
        {
            var names = new List<string>();
            using (var reader = new StringReader(listing ?? "")) {
                string line;
                while ((line = reader.ReadLine()) != null) {
                    string t = line.Trim();
                    int close = t.IndexOf("' (", StringComparison.Ordinal);
                    if (line.Length > 0 && char.IsWhiteSpace(line[0]) && t.StartsWith("'", StringComparison.Ordinal) &&
                        close > 1 && t.EndsWith(")", StringComparison.Ordinal)) {
                        names.Add(t.Substring(1, close - 1));
                    }
                }
            }
            return names;
        }

        // Asks the player; an empty list when it can't be run or takes over
        // `timeout`.
        public static List<string> List(string program, TimeSpan timeout)
        {
            var info = new ProcessStartInfo(program, "--no-config --audio-device=help") {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
                StandardOutputEncoding = Encoding.UTF8,
                CreateNoWindow = true,
            };
            try {
                using (Process p = Process.Start(info)) {
                    string output = null;
                    var reader = new Thread(() => output = p.StandardOutput.ReadToEnd()) { IsBackground = true };
                    reader.Start();
                    p.ErrorDataReceived += (s, e) => { };
                    p.BeginErrorReadLine();
                    if (!p.WaitForExit((int)timeout.TotalMilliseconds)) {
                        p.Kill();
                        p.WaitForExit(1000);
                        return new List<string>();
                    }
                    reader.Join(1000);
                    return Parse(output);
                }
            } catch (Exception e) {
                if (!(e is System.ComponentModel.Win32Exception || e is InvalidOperationException || e is IOException)) {
                    throw;
                }
                return new List<string>();
            }
        }
    }
}
