// "ShowForm" where no form can be shown: DISPLAY unset, or naming a display
// that is not there (then Windows Forms fails to start). The result is 1, the
// reason is logged, and the process goes on.
using System;
using System.IO;

namespace MirovanMusicBLL.Tests
{
    internal static class NoDisplayTests
    {
        public static void Unset(Checks check)
        {
            check.True(string.IsNullOrEmpty(Environment.GetEnvironmentVariable("DISPLAY")),
                       "DISPLAY is unset");
            NotShown(check, "200 Settings form not shown: no display (DISPLAY is not set).");
            // The component's own entry, as the plug-in calls it.
            check.Equal(MirovanMusicBLL.FormNotAccepted, MirovanMusicBLL.Command("ShowForm"),
                        "Command(\"ShowForm\")");
        }

        public static void Dead(Checks check)
        {
            check.True(!string.IsNullOrEmpty(Environment.GetEnvironmentVariable("DISPLAY")),
                       "DISPLAY is set");
            NotShown(check, "200 Settings form not shown: the window system did not start: *");
            check.Equal(MirovanMusicBLL.FormNotAccepted, MirovanMusicBLL.Command("ShowForm"),
                        "Command(\"ShowForm\")");
        }

        private static void NotShown(Checks check, string logged)
        {
            string folder = Path.Combine(Path.GetTempPath(), "form-tests-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try {
                // Twice: a window system that failed to start keeps failing the same way.
                for (int attempt = 1; attempt <= 2; attempt++) {
                    var sink = new RecordingSink();
                    int result = ShowFormCommand.Run(new ComponentSettings(), folder, sink,
                                                     new WinFormsSettingsEditor());
                    check.Equal(ShowFormCommand.NotAccepted, result, "attempt " + attempt + ": result");
                    check.Lines(new[] { logged }, sink.Sent, "attempt " + attempt + ": logged");
                }
            } finally {
                Directory.Delete(folder, true);
            }
        }
    }
}
