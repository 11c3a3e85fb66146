// The component's own settings file, settings.json in the user's config
// folder (MirovanMusic/ under ~/.config, or %APPDATA% on Windows): what must
// not travel in the settings message or the scene file — the IRC token, the
// ingest token — the chat's moderators, command words and reply switch, and
// the music: the folders of the streamer's library and how the player plays.
// The file is readable by its owner only (mode 0600 where files have modes),
// written like the state files: temporary file, flush, rename.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Security.Cryptography;
using System.Text;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL
{
    public sealed class LocalSettings
    {
        public const string FileName = "settings.json";
        public const int DefaultIngestPort = 8790;

        public LocalSettings()
        {
            IrcNick = "";
            IrcToken = "";
            IrcStreamer = "";
            IrcTrustedCertificate = "";
            IrcRequestReward = "";
            Moderators = new List<string>();
            Replies = true;
            Commands = new Dictionary<string, string>();
            IngestPort = DefaultIngestPort;
            IngestToken = "";
            MusicFolders = new List<string>();
            Volume = 100;
            AudioDevice = "";
            AudioOutput = "";
            Player = "mpv";
        }

        [JsonProperty("irc_nick")]
        public string IrcNick { get; set; }
        // Sent with PASS ("oauth:..." on the main platform). Never logged.
        [JsonProperty("irc_token")]
        public string IrcToken { get; set; }
        // The streamer's nick when it is not the channel's name.
        [JsonProperty("irc_streamer")]
        public string IrcStreamer { get; set; }
        // A certificate file (PEM or DER) trusted for the IRC server besides
        // the system's trust, for a server with its own certificate.
        [JsonProperty("irc_trusted_certificate")]
        public string IrcTrustedCertificate { get; set; }
        // The id of the channel-points reward whose redemptions are song
        // requests (the platform's custom-reward-id tag); empty for none.
        [JsonProperty("irc_request_reward")]
        public string IrcRequestReward { get; set; }
        [JsonProperty("moderators")]
        public List<string> Moderators { get; set; }
        [JsonProperty("replies")]
        public bool Replies { get; set; }
        // Command name (remove, front, pause, ...) to its words ("a|b").
        [JsonProperty("commands")]
        public Dictionary<string, string> Commands { get; set; }
        [JsonProperty("ingest_enabled")]
        public bool IngestEnabled { get; set; }
        // 0 takes any free port (the log says which).
        [JsonProperty("ingest_port")]
        public int IngestPort { get; set; }
        [JsonProperty("ingest_token")]
        public string IngestToken { get; set; }
        // The streamer's music: with folders, requests are matched against
        // their audio files and the real player plays them; without, the
        // song catalogue of the component's folder is used.
        [JsonProperty("music_folders")]
        public List<string> MusicFolders { get; set; }
        // The player's volume, 0 to 100.
        [JsonProperty("volume")]
        public int Volume { get; set; }
        // The player's output device (its own name; empty for the default).
        [JsonProperty("audio_device")]
        public string AudioDevice { get; set; }
        // The player's audio driver ("null" plays without a sound card);
        // empty for its own choice.
        [JsonProperty("audio_output")]
        public string AudioOutput { get; set; }
        // The player's program: "mpv" on PATH, or its full path.
        [JsonProperty("player")]
        public string Player { get; set; }

        // The folder of the component's settings file.
        public static string ConfigFolder()
        {
            return Path.Combine(Environment.GetFolderPath(Environment.SpecialFolder.ApplicationData,
                                                          Environment.SpecialFolderOption.DoNotVerify),
                                "MirovanMusic");
        }

        // The music library's index, kept between starts.
        public static string LibraryIndexPath()
        {
            return Path.Combine(Environment.GetFolderPath(Environment.SpecialFolder.LocalApplicationData,
                                                          Environment.SpecialFolderOption.DoNotVerify),
                                "MirovanMusic", "library-index.json");
        }

        // Driver names as the player lists them ("null", "pulse", "pcm"):
        // letters, digits and "_", several separated by ",".
        public static bool ValidAudioOutput(string value)
        {
            return value.Length <= 64 && value.All(c => (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                                                        c == ',');
        }

        // The folder of the rooms' state files.
        public static string DataFolder()
        {
            return Path.Combine(Environment.GetFolderPath(Environment.SpecialFolder.LocalApplicationData,
                                                          Environment.SpecialFolderOption.DoNotVerify),
                                "MirovanMusic", "state");
        }

        public static string DefaultPath()
        {
            return Path.Combine(ConfigFolder(), FileName);
        }

        // The settings in `path`; the defaults when there is no file. A file
        // that cannot be read gives the defaults and the reason in `problem`
        // (never its content).
        public static LocalSettings Load(string path, out string problem)
        {
            problem = null;
            if (!File.Exists(path)) {
                return new LocalSettings();
            }
            try {
                LocalSettings s = JsonConvert.DeserializeObject<LocalSettings>(File.ReadAllText(path, Encoding.UTF8));
                if (s == null) {
                    problem = "empty";
                    return new LocalSettings();
                }
                s.IrcNick = s.IrcNick ?? "";
                s.IrcToken = s.IrcToken ?? "";
                s.IrcStreamer = s.IrcStreamer ?? "";
                s.IrcTrustedCertificate = s.IrcTrustedCertificate ?? "";
                s.IrcRequestReward = (s.IrcRequestReward ?? "").Trim();
                s.IngestToken = s.IngestToken ?? "";
                s.Moderators = s.Moderators ?? new List<string>();
                s.Commands = s.Commands ?? new Dictionary<string, string>();
                s.MusicFolders = (s.MusicFolders ?? new List<string>()).Where(f => !string.IsNullOrWhiteSpace(f))
                                     .Select(f => f.Trim()).ToList();
                s.AudioDevice = (s.AudioDevice ?? "").Trim();
                s.AudioOutput = (s.AudioOutput ?? "").Trim();
                s.Player = string.IsNullOrWhiteSpace(s.Player) ? "mpv" : s.Player.Trim();
                if (s.Volume < 0 || s.Volume > 100) {
                    problem = "volume is not from 0 to 100; it is kept within";
                    s.Volume = Math.Max(0, Math.Min(100, s.Volume));
                }
                if (!ValidAudioOutput(s.AudioOutput)) {
                    problem = "audio_output is not a driver name; the player's own choice is used";
                    s.AudioOutput = "";
                }
                if (s.IngestPort < 0 || s.IngestPort > 65535) {
                    problem = "ingest_port is not a port number; " + DefaultIngestPort + " is used";
                    s.IngestPort = DefaultIngestPort;
                }
                return s;
            } catch (JsonException) {
                problem = "not valid JSON";
            } catch (IOException e) {
                problem = e.Message;
            } catch (UnauthorizedAccessException e) {
                problem = e.Message;
            }
            return new LocalSettings();
        }

        // Writes the file readable by its owner only.
        public void Save(string path)
        {
            Directory.CreateDirectory(Path.GetDirectoryName(path));
            string temp = path + ".tmp";
            try {
                using (var file = new FileStream(temp, FileMode.Create, FileAccess.Write, FileShare.None)) {
                    // The mode is set while the file is still empty.
                    OwnerOnly(temp);
                    byte[] bytes = new UTF8Encoding(false).GetBytes(JsonConvert.SerializeObject(this, Formatting.Indented));
                    file.Write(bytes, 0, bytes.Length);
                    file.Flush(true);
                }
                if (File.Exists(path)) {
                    File.Replace(temp, path, null);
                } else {
                    File.Move(temp, path);
                }
            } catch (Exception) {
                try {
                    File.Delete(temp);
                } catch (Exception) {
                }
                throw;
            }
        }

        // The command words, starting from the defaults; unknown names are
        // ignored.
        public CommandWords CommandWords()
        {
            var words = new CommandWords();
            foreach (var c in Commands) {
                CommandKind kind;
                if (Enum.TryParse(c.Key, true, out kind) && Enum.IsDefined(typeof(CommandKind), kind)) {
                    words.Set(kind, c.Value);
                }
            }
            foreach (string m in Moderators) {
                if (!string.IsNullOrWhiteSpace(m)) {
                    words.Moderators.Add(m.Trim().TrimStart('@'));
                }
            }
            return words;
        }

        // A token of 32 random bytes, hex, for the ingest endpoint.
        public static string NewToken()
        {
            var bytes = new byte[32];
            using (var rng = RandomNumberGenerator.Create()) {
                rng.GetBytes(bytes);
            }
            return BitConverter.ToString(bytes).Replace("-", "").ToLowerInvariant();
        }

        // A secret as the form shows it: its length in dots, or "(none)".
        public static string Masked(string secret)
        {
            return string.IsNullOrEmpty(secret) ? "(none)" : new string('•', Math.Min(secret.Length, 12));
        }

        [DllImport("libc.so.6", EntryPoint = "chmod", SetLastError = true)]
        private static extern int chmod(string path, uint mode);

        private static void OwnerOnly(string path)
        {
            if (Environment.OSVersion.Platform != PlatformID.Unix) {
                // Windows: the user's profile folder is private to the user.
                return;
            }
            if (chmod(path, Convert.ToUInt32("600", 8)) != 0) {
                throw new IOException("could not make " + Path.GetFileName(path) + " private (errno " +
                                      Marshal.GetLastWin32Error() + ")");
            }
        }
    }
}
