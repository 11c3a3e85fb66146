// The form's chat page: the token, nick, moderators, reply switch and command
// words come from the component's settings file, and an accepted change goes
// back there (never to the plug-in), the file kept private to its owner.
using System;
using System.Diagnostics;
using System.IO;
using System.Linq;

namespace MirovanMusicBLL.Tests
{
    internal static class ChatFieldsTests
    {
        public static void Run(Checks check)
        {
            string home = Path.Combine(Path.GetTempPath(), "form-chat-" + Guid.NewGuid().ToString("N"));
            string before = Environment.GetEnvironmentVariable("XDG_CONFIG_HOME");
            Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", home);
            try {
                Directory.CreateDirectory(LocalSettings.ConfigFolder());
                string path = LocalSettings.DefaultPath();
                string stored = "{\"irc_token\": \"oauth:old-secret\", \"moderators\": [\"xiaoguan\"], " +
                                "\"commands\": {\"remove\": \"!rm\"}, \"volume\": 40}";
                File.WriteAllText(path, stored);

                var cancel = new SettingsPageEditor { Change = s => s.IrcToken = "x", Outcome = FormOutcome.Cancelled };
                ShowFormCommand.Run(new ComponentSettings(), home, new RecordingSink(), cancel);
                check.Equal("oauth:old-secret", cancel.Shown.IrcToken, "the form holds the token (shown masked)");
                check.Equal("xiaoguan", cancel.Shown.Moderators, "the moderators");
                check.Equal("!rm", cancel.Shown.CommandRemove, "a changed command word");
                check.Equal("清空歌单", cancel.Shown.CommandClear, "a default command word");
                check.Equal(stored, File.ReadAllText(path), "a cancelled form writes nothing");
                SettingField token = SettingFields.Form.Single(f => f.Key == "irc_token");
                check.True(token.IsMasked && token.IsLocal, "the token's editor is masked, its value local");

                var sink = new RecordingSink();
                var edit = new SettingsPageEditor { Change = s => {
                    s.IrcToken = " oauth:new-secret ";
                    s.Moderators = "mod1\r\n\n  mod2 \nMOD1\n";
                    s.CommandClear = "  ";
                    s.CommandFront = "!top|置顶";
                    s.Replies = 0;
                    s.FontSize = 50;
                } };
                check.Equal(0, ShowFormCommand.Run(new ComponentSettings(), home, sink, edit), "accepted");
                check.Lines(new[] { "101 fontSize|50", "200 Chat settings saved to *" }, sink.Sent,
                            "only the source's setting goes to the plug-in");
                check.True(!sink.Sent.Any(l => l.Contains("secret")), "the token is never sent");
                string problem;
                LocalSettings saved = LocalSettings.Load(path, out problem);
                check.Equal(null, problem, "the file reads back");
                check.Equal("oauth:new-secret", saved.IrcToken, "the token");
                check.Equal("mod1|mod2", string.Join("|", saved.Moderators), "moderators one a line, once");
                check.Equal(false, saved.Replies, "replies off");
                check.Equal("@@@", saved.Commands["clear"], "an emptied command is off");
                check.Equal("!top|置顶", saved.Commands["front"], "a new command word");
                check.Equal("!rm", saved.Commands["remove"], "an untouched word stays");
                check.Equal(40, saved.Volume, "the file's other keys stay");
                check.Equal("600", Mode(path), "the file is its owner's only");
            } finally {
                Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", before);
                if (Directory.Exists(home)) {
                    Directory.Delete(home, true);
                }
            }
        }

        private static string Mode(string path)
        {
            var info = new ProcessStartInfo("stat", "-c %a \"" + path + "\"") { UseShellExecute = false,
                                                                                 RedirectStandardOutput = true };
            using (Process p = Process.Start(info)) {
                string mode = p.StandardOutput.ReadToEnd().Trim();
                p.WaitForExit();
                return mode;
            }
        }
    }
}
