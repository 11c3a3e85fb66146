// Opens the real settings form with sample settings and, once it is on
// screen, has ImageMagick's import capture the display into the file named
// by the first argument; then cancels the form. Prints the form's result.
using System;
using System.Diagnostics;
using System.Linq;
using System.Windows.Forms;

namespace MirovanMusicBLL.Tools
{
    internal static class FormScreenshot
    {
        private sealed class ConsoleSink : INotificationSink
        {
            public void SetInt(string key, int value)
            {
                Console.WriteLine("101 " + key + "|" + value);
            }

            public void SetString(string key, string value)
            {
                Console.WriteLine("102 " + key + "|" + value);
            }

            public void SetColor(string key, int rgb)
            {
                Console.WriteLine("103 " + key + "|" + rgb);
            }

            public void Log(string line)
            {
                Console.WriteLine("200 " + line);
            }
        }

        private static int Main(string[] args)
        {
            if (args.Length != 1) {
                Console.WriteLine("usage: form-screenshot.exe OUTPUT.png");
                return 2;
            }
            var settings = new ComponentSettings {
                RoomId = "123456",
                Font = "微软雅黑",
                FontSize = 48,
                Color = unchecked((int)0xFFFF9000),
                BackgroundColor = unchecked((int)0xFF202040),
                BackgroundOpacity = 60,
                Bold = 1,
                Outline = 1,
                OutlineSize = 3,
                FreeList = "晴天;七里香",
            };
            int captured = -1;
            int visibleTicks = 0;
            var timer = new Timer { Interval = 300 };
            timer.Tick += (s, e) =>
            {
                Form form = Application.OpenForms.Cast<Form>().FirstOrDefault(f => f.Visible);
                // The form is given a few ticks to paint itself.
                if (form == null || ++visibleTicks < 3) {
                    return;
                }
                timer.Stop();
                Console.WriteLine("form bounds " + form.Bounds);
                using (Process import = Process.Start("import", "-window root \"" + args[0] + "\""))
                {
                    import.WaitForExit();
                    captured = import.ExitCode;
                }
                form.Close();
            };
            timer.Start();
            int result = ShowFormCommand.Run(settings, null, new ConsoleSink(), new WinFormsSettingsEditor());
            Console.WriteLine("ShowForm result " + result + ", import exit code " + captured);
            return result == ShowFormCommand.NotAccepted && captured == 0 ? 0 : 1;
        }
    }
}
