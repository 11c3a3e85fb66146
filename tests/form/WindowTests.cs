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
                Emptied(check);
                Cancelled(check);
                Closed(check);
                EscapeInADropDown(check);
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
                // A mode that is none of the choices; placeholders; a list.
                ColdMode = 7,
                HostMethod = "@@@",
                UserMethod = "@@@",
                FreeList = "晴天|夜航",
            };
        }

        private static void Accepted(Checks check)
        {
            var sink = new RecordingSink();
            int result = ShowWhile(sink, form => ChangeAndAccept(form, check));
            check.Equal(ShowFormCommand.Accepted, result, "OK: result");
            // The opacity outside its range is saved at its end; the modes, the
            // command and the list as chosen.
            check.Lines(new[] { "102 room_id|123456", "102 font|微软雅黑", "103 color|255", "101 fontSize|48",
                                "101 textOpacity|100", "101 bold|1", "101 limit_mode|3", "101 cold_mode|2",
                                "101 cold_second|90", "101 lyrics|0", "102 user_method|跳过",
                                "102 free_list|晴天|七里香" },
                        sink.Sent, "OK: the changed settings");
        }

        private static void ChangeAndAccept(Form form, Checks check)
        {
            check.Equal(false, Find<CheckBox>(form, "outline").Checked, "outline 2 shows as off");
            check.Equal(100m, Find<NumericUpDown>(form, "textOpacity").Value, "150 % is shown as 100 %");
            check.Equal(100m, Find<NumericUpDown>(form, "textOpacity").Maximum, "opacity at most 100 %");
            check.Equal((decimal)SettingFields.MaxFontSize, Find<NumericUpDown>(form, "fontSize").Maximum,
                        "the font size within the texture");
            check.Equal(0m, Find<NumericUpDown>(form, "cold_second").Minimum, "seconds from 0");
            ComboBox cold = Find<ComboBox>(form, "cold_mode");
            check.Equal(ComboBoxStyle.DropDownList, cold.DropDownStyle, "a mode is chosen, not typed");
            check.Equal("不冷却", cold.Text, "cold_mode 7 shows its meaning");
            check.Equal(4, cold.Items.Count, "the three modes and the stored one");
            check.Equal("循环播放免费歌单", Find<ComboBox>(form, "free_play_mode").Text, "free_play_mode 1");
            check.Equal("1 首", Find<ComboBox>(form, "limit_mode").Text, "limit_mode 1");
            check.Equal("", Find<TextBox>(form, "host_method").Text, "@@@ shows as an empty field");
            check.True(Find<Label>(form, "host_method_hint").Text.StartsWith("空：无"), "what empty means");
            TextBox list = Find<TextBox>(form, "free_list");
            check.True(list.Multiline && list.AcceptsReturn, "the free list is a multi-line box");
            check.Equal("晴天\r\n夜航", list.Text, "one title a line");
            cold.SelectedIndex = 2;
            ComboBox limit = Find<ComboBox>(form, "limit_mode");
            limit.SelectedItem = limit.Items.Cast<SettingChoice>().First(c => c.Value == 3);
            Find<TextBox>(form, "user_method").Text = "跳过";
            list.Text = "晴天\r\n七里香\r\n";
            Find<TextBox>(form, "room_id").Text = "123456";
            Find<ComboBox>(form, "font").Text = "微软雅黑";
            Find<ColorButton>(form, "color").Rgb = 0x0000FF;
            Find<NumericUpDown>(form, "fontSize").Value = 48;
            Find<CheckBox>(form, "bold").Checked = true;
            Find<CheckBox>(form, "lyrics").Checked = false;
            Find<NumericUpDown>(form, "cold_second").Value = 90;
            Find<Button>(form, "ok").PerformClick();
        }

        // Emptied, a placeholder's field sends the placeholder and the free
        // list a list without titles: the plug-in keeps no empty text.
        private static void Emptied(Checks check)
        {
            var sink = new RecordingSink();
            ComponentSettings stored = Stored();
            stored.HostMethod = "切歌";
            int result = ShowWhile(sink, form => {
                check.Equal("切歌", Find<TextBox>(form, "host_method").Text, "a command shows as it is");
                Find<TextBox>(form, "host_method").Text = " ";
                Find<TextBox>(form, "free_list").Text = "";
                Find<Button>(form, "ok").PerformClick();
            }, stored);
            check.Equal(ShowFormCommand.Accepted, result, "emptied: result");
            check.Lines(new[] { "101 textOpacity|100", "102 host_method|@@@", "102 free_list||" }, sink.Sent,
                        "emptied: the placeholders sent");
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

        // Esc with a drop-down open closes the drop-down; the form stays, and
        // a second Esc cancels it.
        private static void EscapeInADropDown(Checks check)
        {
            var sink = new RecordingSink();
            bool openedThenClosed = false;
            bool stayed = false;
            int result = ShowWhile(sink, form => Steps(form,
                () => {
                    ComboBox combo = Find<ComboBox>(form, "cold_mode");
                    form.Activate();
                    combo.Focus();
                    combo.DroppedDown = true;
                },
                () => {
                    openedThenClosed = Find<ComboBox>(form, "cold_mode").DroppedDown;
                    KeyPresses.Escape();
                },
                () => {
                    openedThenClosed = openedThenClosed && !Find<ComboBox>(form, "cold_mode").DroppedDown;
                    stayed = form.Visible;
                    KeyPresses.Escape();
                }));
            check.True(openedThenClosed, "Esc: the drop-down was open, then closed");
            check.True(stayed, "Esc in the drop-down: the form stays");
            check.Equal(ShowFormCommand.NotAccepted, result, "Esc without a drop-down: the form is cancelled");
            check.Equal(0, sink.Sent.Count, "Esc: nothing sent");
        }

        // Runs the steps one after the other, 300 ms apart, in the form's loop;
        // a form that has closed meanwhile ends them.
        private static void Steps(Form form, params Action[] steps)
        {
            int next = 0;
            var timer = new Timer { Interval = 300 };
            timer.Tick += (s, e) =>
            {
                if (next >= steps.Length || form.IsDisposed || !form.Visible) {
                    timer.Stop();
                    timer.Dispose();
                    return;
                }
                steps[next++]();
            };
            steps[next++]();
            timer.Start();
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
        private static int ShowWhile(RecordingSink sink, Action<Form> act, ComponentSettings stored = null)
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
                return ShowFormCommand.Run(stored ?? Stored(), folder, sink, new WinFormsSettingsEditor());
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
