// The music settings on the form: read from the component's settings file
// when the form opens, written back to it when the form is accepted with a
// change. A settings file that cannot be read is not overwritten.
using System;
using System.Collections.Generic;
using System.Linq;

namespace MirovanMusicBLL
{
    public static class MusicFields
    {
        public static void Fill(ComponentSettings s, LocalSettings local)
        {
            // A multi-line text box breaks lines at "\r\n" (on Windows only there).
            s.MusicFolders = string.Join("\r\n", local.MusicFolders);
            s.Volume = local.Volume;
            s.AudioDevice = local.AudioDevice;
        }

        // Takes the edited music settings into `local`; true when any changed.
        public static bool Apply(ComponentSettings before, ComponentSettings after, LocalSettings local)
        {
            bool changed = before.MusicFolders != after.MusicFolders || before.Volume != after.Volume ||
                           before.AudioDevice != after.AudioDevice;
            if (!changed) {
                return false;
            }
            local.MusicFolders = Folders(after.MusicFolders);
            local.Volume = Math.Max(0, Math.Min(100, after.Volume));
            local.AudioDevice = (after.AudioDevice ?? "").Trim();
            return true;
        }

        // One folder a line; blank lines dropped.
        public static List<string> Folders(string text)
        {
            return (text ?? "")
                .Split(new[] { '\n', '\r' }, StringSplitOptions.RemoveEmptyEntries)
                .Select(f => f.Trim())
                .Where(f => f.Length > 0)
                .Distinct(StringComparer.Ordinal)
                .ToList();
        }
    }
}
