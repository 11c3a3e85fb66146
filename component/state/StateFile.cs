// The state file of one room, written so that a crash at any moment leaves
// the old content or the new one, never neither: the new content goes to a
// temporary file in the same folder, is flushed to the disk, and then takes
// the old file's place in one rename. A file that cannot be read is set
// aside under a new name, logged, and the room starts empty.
using System;
using System.Globalization;
using System.IO;
using System.Text;
using Newtonsoft.Json;

namespace MirovanMusicBLL.State
{
    public sealed class StateFile
    {
        private static readonly Encoding Utf8 = new UTF8Encoding(false, true);

        // A file larger than this is set aside unread: the bounds of
        // RoomState come to well under it.
        public const long MaxBytes = 32L * 1024 * 1024;

        private readonly string path;
        private readonly Action<string> log;

        public StateFile(string path, Action<string> log)
        {
            if (string.IsNullOrEmpty(path)) {
                throw new ArgumentException("a state file needs a path", "path");
            }
            this.path = Path.GetFullPath(path);
            this.log = log ?? (line => { });
        }

        public string FilePath
        {
            get { return path; }
        }

        private string TempPath
        {
            get { return path + ".tmp"; }
        }

        // The state of a room's data folder, `<folder>/<room>.state.json`.
        public static string PathFor(string folder, string room)
        {
            return Path.Combine(folder, room + ".state.json");
        }

        // The kept state; null when there is none or it was set aside.
        public RoomState Load()
        {
            // A temporary file is what a crash before the rename left: the
            // state file itself still holds the last complete write.
            TryDelete(TempPath);
            if (!File.Exists(path)) {
                return null;
            }
            string problem;
            try {
                long size = new FileInfo(path).Length;
                if (size > MaxBytes) {
                    SetAside(string.Format(CultureInfo.InvariantCulture, "{0} bytes, more than {1}", size, MaxBytes));
                    return null;
                }
                RoomState state = Parse(File.ReadAllText(path, Utf8), out problem);
                if (state != null) {
                    return state;
                }
            } catch (IOException e) {
                problem = e.Message;
            } catch (UnauthorizedAccessException e) {
                problem = e.Message;
            } catch (DecoderFallbackException) {
                problem = "not UTF-8";
            }
            SetAside(problem);
            return null;
        }

        // Replaces the file's content with `state`. Throws on failure, and
        // the old content then stays.
        public void Save(RoomState state)
        {
            if (state == null) {
                throw new ArgumentNullException("state");
            }
            Directory.CreateDirectory(Path.GetDirectoryName(path));
            byte[] bytes = Utf8.GetBytes(JsonConvert.SerializeObject(state, Formatting.Indented));
            string temp = TempPath;
            try {
                using (var file = new FileStream(temp, FileMode.Create, FileAccess.Write, FileShare.None)) {
                    file.Write(bytes, 0, bytes.Length);
                    file.Flush(true);
                }
                if (File.Exists(path)) {
                    File.Replace(temp, path, null);
                } else {
                    File.Move(temp, path);
                }
            } catch (Exception) {
                TryDelete(temp);
                throw;
            }
        }

        // The state in `text`, or null with the reason.
        public static RoomState Parse(string text, out string problem)
        {
            RoomState state;
            try {
                state = JsonConvert.DeserializeObject<RoomState>(text);
            } catch (JsonException e) {
                problem = "not a state file (" + e.Message + ")";
                return null;
            }
            if (state == null) {
                problem = "empty";
                return null;
            }
            if (state.Version != RoomState.CurrentVersion) {
                problem = string.Format(CultureInfo.InvariantCulture, "format version {0}, this component reads {1}",
                                        state.Version, RoomState.CurrentVersion);
                return null;
            }
            if (state.Queue == null || state.Gifts == null || state.ViewerCooldowns == null ||
                state.SongCooldowns == null || state.Played == null || state.BlockedUsers == null ||
                state.BlockedSongs == null || state.Queue.Exists(e => e == null || e.Title == null) ||
                (state.Playing != null && (state.Playing.Entry == null || state.Playing.Entry.Title == null)) ||
                double.IsNaN(state.Clock) || double.IsInfinity(state.Clock) || state.Clock < 0) {
                problem = "a required part is missing or out of range";
                return null;
            }
            if (state.Queue.Count > RoomState.MaxQueue || state.Played.Count > RoomState.MaxPlayed ||
                state.Gifts.Count > RoomState.MaxViewers || state.ViewerCooldowns.Count > RoomState.MaxViewers ||
                state.SongCooldowns.Count > RoomState.MaxSongs || state.BlockedUsers.Count > RoomState.MaxBlocked ||
                state.BlockedSongs.Count > RoomState.MaxBlocked) {
                problem = "more entries than a room keeps";
                return null;
            }
            problem = null;
            return state;
        }

        private void SetAside(string problem)
        {
            string aside = path + ".damaged-" + DateTime.UtcNow.ToString("yyyyMMdd-HHmmss-fff", CultureInfo.InvariantCulture);
            try {
                File.Move(path, aside);
                log("The state file " + Path.GetFileName(path) + " is unreadable (" + problem + "); it is kept as " +
                    Path.GetFileName(aside) + ", the room starts empty");
            } catch (Exception e) {
                log("The state file " + Path.GetFileName(path) + " is unreadable (" + problem + ") and could not be set aside (" +
                    e.Message + "); the room starts empty");
            }
        }

        private static void TryDelete(string file)
        {
            try {
                if (File.Exists(file)) {
                    File.Delete(file);
                }
            } catch (IOException) {
            } catch (UnauthorizedAccessException) {
            }
        }
    }
}
