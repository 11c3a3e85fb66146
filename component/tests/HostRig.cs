// The real stand-in host with the real plug-in and component, in a folder of
// the test's own: the built host folder copied, a catalogue and a scene of one
// source serving one room, the component's settings and data folders private
// to the test. Started as a process and killed by its id.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;
using Newtonsoft.Json;

namespace MirovanMusicBLL.Tests
{
    public sealed class HostRig : IDisposable
    {
        private readonly TempFolder home = new TempFolder();
        private int runs;

        // songs: the catalogue (null keeps the built one).
        public HostRig(string room, object settings, IEnumerable<Dictionary<string, object>> songs = null,
                       string extraData = "")
        {
            string built = Environment.GetEnvironmentVariable("MIROVAN_HOST_ROOT");
            Check.True(!string.IsNullOrEmpty(built) && File.Exists(Path.Combine(built, "mirovan-host")),
                       "MIROVAN_HOST_ROOT names the laid-out host");
            Root = Path.Combine(home.Path, "host");
            Config = Path.Combine(home.Path, "config");
            Data = Path.Combine(home.Path, "data");
            Directory.CreateDirectory(Root);
            File.Copy(Path.Combine(built, "mirovan-host"), Path.Combine(Root, "mirovan-host"));
            IrcServer.Run("chmod", "+x \"" + Path.Combine(Root, "mirovan-host") + "\"");
            IrcServer.Run("cp", "-r \"" + Path.Combine(built, "plugins") + "\" \"" + Path.Combine(built, "locale") +
                                    "\" \"" + Root + "\"");
            if (songs != null) {
                File.WriteAllText(Path.Combine(Root, "plugins", "MirovanMusic", "songs.json"),
                                  JsonConvert.SerializeObject(new Dictionary<string, object> { { "songs", songs } }));
            }
            Directory.CreateDirectory(Path.Combine(Config, "MirovanMusic"));
            if (settings != null) {
                File.WriteAllText(Path.Combine(Config, "MirovanMusic", "settings.json"),
                                  JsonConvert.SerializeObject(settings));
            }
            File.WriteAllText(Path.Combine(Root, "scene.xconfig"),
                              "scene {\n    width : 640\n    height : 120\n    sources {\n        \"点歌台\" {\n" +
                                  "            class : \"MirovanTV点歌插件\"\n            x : 0.0\n            y : 0.0\n" +
                                  "            cx : 640.0\n            cy : 48.0\n            data {\n" +
                                  "                room_id : \"" + room + "\"\n" + extraData +
                                  "                fontSize : 24\n            }\n        }\n    }\n}\n");
        }

        public string Root { get; private set; }
        public string Config { get; private set; }
        public string Data { get; private set; }

        // The folder of the rooms' state files.
        public string StateFolder
        {
            get { return Path.Combine(Data, "MirovanMusic", "state"); }
        }

        // The log of the latest run.
        public string LogPath
        {
            get { return Path.Combine(Root, "host-" + (runs - 1) + ".log"); }
        }

        public string LogText()
        {
            try {
                using (var s = new FileStream(LogPath, FileMode.Open, FileAccess.Read, FileShare.ReadWrite))
                using (var r = new StreamReader(s, Encoding.UTF8)) {
                    return r.ReadToEnd();
                }
            } catch (IOException) {
                return "";
            }
        }

        public int Logged(string part)
        {
            return LogText().Split('\n').Count(l => l.Contains(part));
        }

        // Starts the host on the scene for up to `seconds`; its log is
        // host-<run>.log in its folder.
        public Process Start(int seconds = 600, IDictionary<string, string> environment = null)
        {
            int run = runs++;
            var info = new ProcessStartInfo(Path.Combine(Root, "mirovan-host"),
                                            "run scene.xconfig --seconds " + seconds + " --fps 5 --log host-" + run +
                                                ".log") {
                UseShellExecute = false,
                WorkingDirectory = Root,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            info.EnvironmentVariables["XDG_CONFIG_HOME"] = Config;
            info.EnvironmentVariables["XDG_DATA_HOME"] = Data;
            info.EnvironmentVariables["MONO_DEBUG"] = "no-gdb-backtrace";
            info.EnvironmentVariables["MONO_CRASH_NOFILE"] = "1";
            if (environment != null) {
                foreach (var e in environment) {
                    info.EnvironmentVariables[e.Key] = e.Value;
                }
            }
            Process p = Process.Start(info);
            p.OutputDataReceived += (s, e) => { };
            p.ErrorDataReceived += (s, e) => { };
            p.BeginOutputReadLine();
            p.BeginErrorReadLine();
            return p;
        }

        // Ends the host at once, as a crash would (SIGKILL).
        public static void Kill(Process host)
        {
            if (host != null && !host.HasExited) {
                host.Kill();
            }
            if (host != null) {
                host.WaitForExit();
            }
        }

        public void Dispose()
        {
            home.Dispose();
        }
    }
}
