// "ShowForm" as a whole, with a stand-in for the form: the script takes
// precedence, the form's outcome decides the result, and no exception leaves.
using System;
using System.IO;

namespace MirovanMusicBLL.Tests
{
    internal static class ShowFormCommandTests
    {
        // Plays the user: changes the settings it is shown, then gives the
        // outcome, or throws.
        private sealed class FakeEditor : ISettingsEditor
        {
            public int Calls;
            public ComponentSettings Shown;
            public Action<ComponentSettings> Change = Unchanged;
            public FormOutcome Outcome = FormOutcome.Accepted;
            public Exception Throw;

            public FormOutcome Edit(ComponentSettings current, out ComponentSettings edited)
            {
                Calls++;
                Shown = current;
                if (Throw != null) {
                    throw Throw;
                }
                Change(current);
                edited = current;
                return Outcome;
            }
        }

        private static void Unchanged(ComponentSettings s)
        {
        }

        private static void BiggerItalic(ComponentSettings s)
        {
            s.FontSize = 60;
            s.Italic = 1;
        }

        public static void Run(Checks check)
        {
            string folder = Path.Combine(Path.GetTempPath(), "form-tests-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try {
                WithScript(check, folder);
                WithForm(check, folder);
            } finally {
                Directory.Delete(folder, true);
            }
        }

        private static void WithScript(Checks check, string folder)
        {
            string path = Path.Combine(folder, FormScript.FileName);
            File.WriteAllText(path,
                              "\uFEFF101 fontSize|48\n103 color|16711680\n102 font|微软雅黑\nresult 0\n");
            var sink = new RecordingSink();
            var editor = new FakeEditor();
            check.Equal(0, ShowFormCommand.Run(new ComponentSettings(), folder, sink, editor),
                        "script: result");
            check.Lines(new[] { "101 fontSize|48", "103 color|16711680", "102 font|微软雅黑" }, sink.Sent,
                        "script: sent in order, byte-order mark ignored");
            check.Equal(0, editor.Calls, "script: no form");

            foreach (int result in new[] { 1, 2, -1, int.MinValue }) {
                File.WriteAllText(path, "result " + result);
                check.Equal(result, ShowFormCommand.Run(null, folder, new RecordingSink(), editor),
                            "script result " + result);
            }

            // The plug-in's side fails while the script is sent.
            File.WriteAllText(path, "101 fontSize|48\n101 bold|1\n");
            sink = new RecordingSink { ThrowOnSend = new InvalidOperationException("window gone") };
            check.Equal(ShowFormCommand.Failed, ShowFormCommand.Run(null, folder, sink, editor),
                        "script: a failing send fails the command");
            check.Lines(new[] { "101 fontSize|48",
                                "200 Settings form failed: System.InvalidOperationException: window gone." },
                        sink.Sent, "script: sending stops at the failure, the log is tried");
            File.Delete(path);
        }

        private static void WithForm(Checks check, string folder)
        {
            var current = new ComponentSettings { RoomId = "42", FontSize = 30 };

            var editor = new FakeEditor { Change = BiggerItalic };
            var sink = new RecordingSink();
            check.Equal(ShowFormCommand.Accepted, ShowFormCommand.Run(current, folder, sink, editor),
                        "accepted");
            check.Lines(new[] { "101 fontSize|60", "101 italic|1" }, sink.Sent, "accepted: the changes");
            check.Equal("42", editor.Shown.RoomId, "the form shows the current settings");
            check.Equal(30, current.FontSize, "the form edits a copy");

            editor = new FakeEditor();
            sink = new RecordingSink();
            check.Equal(ShowFormCommand.Accepted, ShowFormCommand.Run(null, null, sink, editor),
                        "no settings, no folder");
            check.Equal(40, editor.Shown.FontSize, "no settings: the defaults are shown");
            check.Equal(0, sink.Sent.Count, "accepted unchanged: nothing sent");

            editor = new FakeEditor { Change = s => s.FontSize = 99, Outcome = FormOutcome.Cancelled };
            sink = new RecordingSink();
            check.Equal(ShowFormCommand.NotAccepted, ShowFormCommand.Run(current, folder, sink, editor),
                        "cancelled");
            check.Equal(0, sink.Sent.Count, "cancelled: nothing sent");

            editor =
                new FakeEditor { Throw = new FormUnavailableException("no display (DISPLAY is not set)") };
            sink = new RecordingSink();
            check.Equal(ShowFormCommand.NotAccepted, ShowFormCommand.Run(current, folder, sink, editor),
                        "no display");
            check.Lines(new[] { "200 Settings form not shown: no display (DISPLAY is not set)." },
                        sink.Sent, "no display: logged");

            editor = new FakeEditor { Throw = new TypeInitializationException("X", new Exception("inner")) };
            sink = new RecordingSink();
            check.Equal(ShowFormCommand.Failed, ShowFormCommand.Run(current, folder, sink, editor),
                        "editor throws");
            check.Lines(new[] { "200 Settings form failed: System.TypeInitializationException: *" }, sink.Sent,
                        "editor throws: logged");

            // Neither sending nor logging works: the result still says so.
            editor = new FakeEditor { Change = s => s.Bold = 1 };
            sink = new RecordingSink { ThrowOnSend = new IOException("broken") };
            check.Equal(ShowFormCommand.Failed, ShowFormCommand.Run(current, folder, sink, editor),
                        "sink throws");
        }
    }
}
