// How the player is started and watched.
using System;
using System.Collections.Generic;
using System.Globalization;

namespace MirovanMusicBLL.Player
{
    public sealed class MpvOptions
    {
        public MpvOptions()
        {
            Program = "mpv";
            Volume = 100;
            ExtraArguments = new List<string>();
            PingInterval = TimeSpan.FromSeconds(1);
            AnswerTimeout = TimeSpan.FromSeconds(3);
            StartTimeout = TimeSpan.FromSeconds(10);
        }

        // The player's executable: a name on PATH or a full path.
        public string Program { get; set; }
        // 0 to 100.
        public int Volume { get; set; }
        // mpv's name of the output device ("pulse/alsa_output...", see
        // `mpv --audio-device=help`); empty or "auto" for the default.
        public string AudioDevice { get; set; }
        // More options for the player, such as "--ao=null" in tests.
        public IList<string> ExtraArguments { get; set; }
        // How often the player is asked whether it still answers, and how
        // long an answer may take before it counts as hung.
        public TimeSpan PingInterval { get; set; }
        public TimeSpan AnswerTimeout { get; set; }
        // How long a starting player may take to open its control channel.
        public TimeSpan StartTimeout { get; set; }

        public IList<string> Arguments(string ipcAddress, bool watchStdin)
        {
            var args = new List<string> { "--idle=yes", "--no-video", "--no-config", "--no-terminal",
                                          "--audio-display=no", "--force-window=no",
                                          "--input-ipc-server=" + ipcAddress,
                                          "--volume=" + Math.Max(0, Math.Min(100, Volume))
                                                            .ToString(CultureInfo.InvariantCulture) };
            if (watchStdin) {
                // The player quits when this pipe closes: when the component
                // stops it, and when the host process dies in any way.
                args.Add("--input-ipc-client=fd://0");
            }
            string device = (AudioDevice ?? "").Trim();
            if (device.Length > 0 && device != "auto") {
                args.Add("--audio-device=" + device);
            }
            args.AddRange(ExtraArguments);
            return args;
        }
    }
}
