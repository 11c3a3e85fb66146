// The form's music page: its fields come from the component's settings file
// and an accepted change goes back there (never to the plug-in), keeping the
// file's other keys; a file that cannot be read is not overwritten.
using System;
using System.IO;
using System.Linq;

namespace MirovanMusicBLL.Tests
{
    internal static class MusicFieldsTests
    {
        public static void Run(Checks check)
        {
            string home = Path.Combine(Path.GetTempPath(), "form-music-" + Guid.NewGuid().ToString("N"));
            string before = Environment.GetEnvironmentVariable("XDG_CONFIG_HOME");
            Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", home);
            try {
                Directory.CreateDirectory(LocalSettings.ConfigFolder());
                string path = LocalSettings.DefaultPath();
                string stored = "{\"irc_token\": \"kept\", \"music_folders\": [\"/music/a\"], \"volume\": 40}";
                File.WriteAllText(path, stored);

                // Cancelled: nothing written.
                var cancel = new SettingsPageEditor { Change = s => s.Volume = 1, Outcome = FormOutcome.Cancelled };
                ShowFormCommand.Run(new ComponentSettings(), home, new RecordingSink(), cancel);
                check.Equal("/music/a", cancel.Shown.MusicFolders, "the form shows the file's folders");
                check.Equal(40, cancel.Shown.Volume, "and its volume");
                check.Equal(stored, File.ReadAllText(path), "a cancelled form writes nothing");

                // Accepted: written to the file, not sent to the plug-in.
                var sink = new RecordingSink();
                var edit = new SettingsPageEditor { Change = s => {
                    s.MusicFolders = "/music/a\r\n\n  /music/b  \n/music/a\n";
                    s.Volume = 55;
                    s.AudioDevice = " pulse/sink ";
                    s.FontSize = 50;
                } };
                check.Equal(0, ShowFormCommand.Run(new ComponentSettings(), home, sink, edit), "accepted");
                check.Lines(new[] { "101 fontSize|50", "200 Music settings saved to *" }, sink.Sent,
                            "only the source's setting goes to the plug-in");
                string problem;
                LocalSettings saved = LocalSettings.Load(path, out problem);
                check.Equal(null, problem, "the file reads back");
                check.Equal("/music/a|/music/b", string.Join("|", saved.MusicFolders), "folders one a line, once");
                check.Equal(55, saved.Volume, "volume");
                check.Equal("pulse/sink", saved.AudioDevice, "device");
                check.Equal("kept", saved.IrcToken, "the file's other keys stay");

                // A file that cannot be read stays as it is.
                File.WriteAllText(path, "{not json");
                sink = new RecordingSink();
                ShowFormCommand.Run(new ComponentSettings(), home, sink,
                                    new SettingsPageEditor { Change = s => s.MusicFolders = "/elsewhere" });
                check.Equal("{not json", File.ReadAllText(path), "an unreadable file is not overwritten");
                check.True(sink.Sent.Any(l => l.StartsWith("200 Music settings not saved", StringComparison.Ordinal)),
                           "and the log says why");
            } finally {
                Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", before);
                if (Directory.Exists(home)) {
                    Directory.Delete(home, true);
                }
            }
        }
    }
}
