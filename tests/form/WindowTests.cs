// The real settings form on a display: a timer inside the form's modal loop
// plays the user (sets editors by their setting's key, presses OK or Cancel,
// or makes a handler throw), and the notifications and result are checked.
using System;
using System.IO;
using System.Linq;
using System.Windows.Forms;

namespace MirovanMusicBLL.Tests
{
    internal static class WindowTests
    {
        private static string folder;

        public static void Run(Checks check)
        {
            folder = Path.Combine(Path.GetTempPath(), "form-tests-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try {
                Accepted(check);
                Cancelled(check);
                Closed(check);
                ThrowingTimer(check);
                ThrowingPaint(check);
                // After the failures the form still works: a fault that left
                // the modal loop early leaves nothing behind.
                Accepted(check);
            } finally {
                Directory.Delete(folder, true);
            }
        }

        private static ComponentSettings Stored()
        {
            return new ComponentSettings {
                RoomId = "",
                FontSize = 40,
                // Outside the editor's range, and an outline value that does not
                // count as on: both must survive untouched.
                TextOpacity = 150,
                Outline = 2,
                OutlineColor = 0x00808080,
            };
        }

        private static void Accepted(Checks check)
        {
            var sink = new RecordingSink();
            int result = ShowWhile(sink, form => ChangeAndAccept(form, check));
            check.Equal(ShowFormCommand.Accepted, result, "OK: result");
            check.Lines(new[] { "102 room_id|123456", "102 font|微软雅黑", "103 color|255", "101 fontSize|48",
                                "101 bold|1", "101 cold_second|90", "101 lyrics|0" },
                        sink.Sent, "OK: the changed settings");
        }

        private static void ChangeAndAccept(Form form, Checks check)
        {
            check.Equal(false, Find<CheckBox>(form, "outline").Checked, "outline 2 shows as off");
            check.Equal(150m, Find<NumericUpDown>(form, "textOpacity").Value, "out-of-range value shown");
            Find<TextBox>(form, "room_id").Text = "123456";
            Find<ComboBox>(form, "font").Text = "微软雅黑";
            Find<ColorButton>(form, "color").Rgb = 0x0000FF;
            Find<NumericUpDown>(form, "fontSize").Value = 48;
            Find<CheckBox>(form, "bold").Checked = true;
            Find<CheckBox>(form, "lyrics").Checked = false;
            Find<NumericUpDown>(form, "cold_second").Value = 90;
            Find<Button>(form, "ok").PerformClick();
        }

        private static void Cancelled(Checks check)
        {
            var sink = new RecordingSink();
            int result = ShowWhile(sink, ChangeAndCancel);
            check.Equal(ShowFormCommand.NotAccepted, result, "Cancel: result");
            check.Equal(0, sink.Sent.Count, "Cancel: nothing sent");
        }

        private static void ChangeAndCancel(Form form)
        {
            Find<NumericUpDown>(form, "fontSize").Value = 12;
            Find<Button>(form, "cancel").PerformClick();
        }

        private static void Closed(Checks check)
        {
            var sink = new RecordingSink();
            int result = ShowWhile(sink, ChangeAndClose);
            check.Equal(ShowFormCommand.NotAccepted, result, "closed: result");
            check.Equal(0, sink.Sent.Count, "closed: nothing sent");
        }

        private static void ChangeAndClose(Form form)
        {
            Find<CheckBox>(form, "outline").Checked = true;
            form.Close();
        }

        // Mono lets this exception leave the form's modal loop.
        private static void ThrowingTimer(Checks check)
        {
            var sink = new RecordingSink();
            int result = ShowWhile(sink, ThrowFromTimer);
            check.Equal(ShowFormCommand.Failed, result, "a throwing timer: result");
            check.Lines(new[] { "200 Settings form failed: System.InvalidOperationException: fault in a timer." },
                        sink.Sent, "a throwing timer: logged");
        }

        private static void ThrowFromTimer(Form form)
        {
            throw new InvalidOperationException("fault in a timer");
        }

        // This one reaches the form's handler of thread exceptions.
        private static void ThrowingPaint(Checks check)
        {
            var sink = new RecordingSink();
            int result = ShowWhile(sink, ThrowFromPaint);
            check.Equal(ShowFormCommand.Failed, result, "a throwing paint handler: result");
            check.Lines(
                new[] { "200 Settings form failed: System.InvalidOperationException: one of its handlers threw " +
                        "System.InvalidOperationException: fault in paint." },
                sink.Sent, "a throwing paint handler: logged");
        }

        private static void ThrowFromPaint(Form form)
        {
            form.Paint += FailToPaint;
            form.Invalidate();
        }

        private static void FailToPaint(object sender, PaintEventArgs e)
        {
            throw new InvalidOperationException("fault in paint");
        }

        // Runs "ShowForm" with the real form; once it is on screen, act runs
        // inside its modal loop.
        private static int ShowWhile(RecordingSink sink, Action<Form> act)
        {
            var timer = new Timer { Interval = 50 };
            timer.Tick += (s, e) =>
            {
                Form form = Application.OpenForms.Cast<Form>().FirstOrDefault(f => f.Visible);
                if (form == null) {
                    return;
                }
                timer.Stop();
                act(form);
            };
            timer.Start();
            try {
                return ShowFormCommand.Run(Stored(), folder, sink, new WinFormsSettingsEditor());
            } finally {
                timer.Stop();
                timer.Dispose();
            }
        }

        private static T Find<T>(Form form, string name)
            where T : Control
        {
            Control[] found = form.Controls.Find(name, true);
            if (found.Length != 1 || !(found[0] is T)) {
                throw new InvalidOperationException("no single " + typeof(T).Name + " named " + name);
            }
            return (T)found[0];
        }
    }
}
