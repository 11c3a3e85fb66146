// The settings form: one row of label and editor for each setting, the room
// number on top, the text's appearance on
// the left, the song-request options on the right, OK and Cancel below.
// Every editor's Name is its setting's key. Numbers stay within their
// setting's range, modes are chosen by their meaning, a list is edited one
// title a line, and a placeholder such as "@@@" shows as an empty editor.
// Esc closes an open drop-down first; only Esc with none open cancels.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.Drawing.Text;
using System.Linq;
using System.Windows.Forms;

namespace MirovanMusicBLL
{
    internal sealed class SettingsForm : Form
    {
        public const string OkName = "ok";
        public const string CancelName = "cancel";

        private readonly ComponentSettings original;
        // Each writes one editor's value into a settings object.
        private readonly List<Action<ComponentSettings>> readers = new List<Action<ComponentSettings>>();

        // Layout, in pixels: rows of a label and an editor in each group.
        private const int Spacing = 8;
        private const int RowHeight = 28;
        private const int LabelWidth = 130;
        private const int EditorWidth = 180;
        private const int GroupWidth = Spacing + LabelWidth + EditorWidth + 2 * Spacing;
        private const int GroupTop = 22;

        public SettingsForm(ComponentSettings current)
        {
            original = SettingFields.Copy(current);
            Text = "MirovanTV点歌设置";
            FormBorderStyle = FormBorderStyle.FixedDialog;
            MaximizeBox = false;
            MinimizeBox = false;
            StartPosition = FormStartPosition.CenterScreen;

            var top =
                new Panel { Location = new Point(Spacing, Spacing), Size = new Size(GroupWidth, RowHeight) };
            Controls.Add(top);
            var pages = new Dictionary<string, Control>();
            var rows = new Dictionary<Control, int> { { top, 0 } };
            // Columns of pages, side by side; the chat page stands below the
            // short music page, so that the form fits a 1280-pixel screen.
            var columns = new[] {
                new[] { SettingFields.TextPage },
                new[] { SettingFields.SongRequestPage },
                new[] { SettingFields.MusicPage, SettingFields.ChatPage },
            };
            int left = Spacing;
            foreach (string[] column in columns) {
                foreach (string page in column) {
                    var group = new GroupBox { Text = page, Location = new Point(left, 0) };
                    Controls.Add(group);
                    pages.Add(page, group);
                    rows.Add(group, 0);
                }
                left += GroupWidth + Spacing;
            }
            foreach (SettingField f in SettingFields.Form) {
                Control parent = f.Page == null ? top : pages[f.Page];
                int row = rows[parent];
                rows[parent] += Math.Max(1, f.Rows) + (f.Hint != null ? 1 : 0);
                AddEditor(parent, f, (parent == top ? 0 : GroupTop) + row * RowHeight);
            }
            // Each column as tall as the tallest; its last page takes the rest.
            int groupsTop = Spacing + RowHeight + Spacing;
            int groupHeight = 0;
            foreach (string[] column in columns) {
                int height = -Spacing;
                foreach (string page in column) {
                    height += GroupTop + rows[pages[page]] * RowHeight + Spacing + Spacing;
                }
                groupHeight = Math.Max(groupHeight, height);
            }
            foreach (string[] column in columns) {
                int y = groupsTop;
                for (int i = 0; i < column.Length; ++i) {
                    Control group = pages[column[i]];
                    int natural = GroupTop + rows[group] * RowHeight + Spacing;
                    int height = i == column.Length - 1 ? groupsTop + groupHeight - y : natural;
                    group.Location = new Point(group.Left, y);
                    group.Size = new Size(GroupWidth, height);
                    y += height + Spacing;
                }
            }

            int buttonsTop = Spacing + RowHeight + Spacing + groupHeight + Spacing;
            var cancel = new Button { Name = CancelName, Text = "取消", DialogResult = DialogResult.Cancel,
                                      Size = new Size(90, 28) };
            var ok = new Button { Name = OkName, Text = "确定", DialogResult = DialogResult.OK,
                                  Size = cancel.Size };
            cancel.Location = new Point(left - Spacing - cancel.Width, buttonsTop);
            ok.Location = new Point(cancel.Left - Spacing - ok.Width, buttonsTop);
            Controls.Add(ok);
            Controls.Add(cancel);
            AcceptButton = ok;
            CancelButton = cancel;
            ClientSize = new Size(left, buttonsTop + ok.Height + Spacing);
        }

        // The settings as the editors hold them; the stored alpha of each
        // colour is kept.
        public ComponentSettings Edited
        {
            get {
                ComponentSettings s = SettingFields.Copy(original);
                foreach (Action<ComponentSettings> read in readers) {
                    read(s);
                }
                return s;
            }
        }

        // Esc in an open drop-down closes the drop-down, not the form.
        protected override bool ProcessDialogKey(Keys keyData)
        {
            if ((keyData & Keys.KeyCode) == Keys.Escape) {
                ComboBox open = OpenDropDown(this);
                if (open != null) {
                    open.DroppedDown = false;
                    return true;
                }
            }
            return base.ProcessDialogKey(keyData);
        }

        protected override bool ProcessCmdKey(ref Message msg, Keys keyData)
        {
            if ((keyData & Keys.KeyCode) == Keys.Escape && OpenDropDown(this) != null) {
                return ProcessDialogKey(keyData);
            }
            return base.ProcessCmdKey(ref msg, keyData);
        }

        private static ComboBox OpenDropDown(Control parent)
        {
            foreach (Control c in parent.Controls) {
                var combo = c as ComboBox;
                if (combo != null && combo.DroppedDown) {
                    return combo;
                }
                ComboBox inner = OpenDropDown(c);
                if (inner != null) {
                    return inner;
                }
            }
            return null;
        }

        private void AddEditor(Control parent, SettingField f, int y)
        {
            if (f.Kind == SettingKind.Switch) {
                int stored = f.GetNumber(original);
                var box = new CheckBox { Name = f.Key, Text = f.Label, Checked = f.IsOn(stored),
                                         Bounds = new Rectangle(Spacing, y, LabelWidth + EditorWidth,
                                                                RowHeight - 4) };
                parent.Controls.Add(box);
                // Untouched, a switch keeps its stored value (say 2); toggled, it becomes 1 or 0.
                readers.Add(
                    s => f.SetNumber(s, box.Checked == f.IsOn(stored) ? stored : (box.Checked ? 1 : 0)));
                return;
            }
            parent.Controls.Add(new Label { Text = f.Label, TextAlign = ContentAlignment.MiddleLeft,
                                            Bounds = new Rectangle(Spacing, y, LabelWidth, RowHeight - 4) });
            Control editor = CreateEditor(f);
            editor.Location = new Point(Spacing + LabelWidth, y);
            parent.Controls.Add(editor);
            if (f.Hint != null) {
                parent.Controls.Add(new Label { Name = f.Key + "_hint", Text = f.Hint, ForeColor = SystemColors.GrayText,
                                                TextAlign = ContentAlignment.TopLeft,
                                                Bounds = new Rectangle(Spacing + LabelWidth, editor.Bottom + 2, EditorWidth,
                                                                       RowHeight - 4) });
            }
        }

        private Control CreateEditor(SettingField f)
        {
            switch (f.Kind) {
                case SettingKind.Integer: {
                    // A stored value outside the range shows (and is saved) at its nearest end.
                    var number = new NumericUpDown { Name = f.Key, Width = EditorWidth / 2, Minimum = f.Minimum,
                                                     Maximum = f.Maximum, Value = f.Clamp(f.GetNumber(original)) };
                    readers.Add(s => f.SetNumber(s, (int)number.Value));
                    return number;
                }
                case SettingKind.Choice: {
                    int stored = f.GetNumber(original);
                    var combo = new ComboBox { Name = f.Key, Width = EditorWidth, DropDownStyle = ComboBoxStyle.DropDownList };
                    combo.Items.AddRange(f.Choices.Cast<object>().ToArray());
                    // A stored number that is none of the entries stays, shown by its meaning.
                    SettingChoice current = f.ChoiceFor(stored);
                    if (!f.Choices.Contains(current)) {
                        combo.Items.Add(current);
                    }
                    combo.SelectedItem = current;
                    readers.Add(s => f.SetNumber(s, ((SettingChoice)combo.SelectedItem).Value));
                    return combo;
                }
                case SettingKind.Color: {
                    int stored = f.GetNumber(original);
                    var button = new ColorButton { Name = f.Key, Rgb = stored };
                    readers.Add(s => f.SetNumber(s, (stored & unchecked((int)0xFF000000)) | button.Rgb));
                    return button;
                }
                case SettingKind.FontName: {
                    var combo = new ComboBox { Name = f.Key, Width = EditorWidth,
                                               DropDownStyle = ComboBoxStyle.DropDown };
                    combo.Items.AddRange(InstalledFaces());
                    combo.Text = f.GetText(original);
                    readers.Add(s => f.SetText(s, combo.Text));
                    return combo;
                }
                case SettingKind.ViewName: {
                    var combo = new ComboBox { Name = f.Key, Width = EditorWidth,
                                               DropDownStyle = ComboBoxStyle.DropDown };
                    combo.Items.AddRange(SettingFields.ViewNames.Cast<object>().ToArray());
                    combo.Text = f.GetText(original);
                    readers.Add(s => f.SetText(s, combo.Text.Trim()));
                    return combo;
                }
                default: {
                    if (f.Suggestions != null) {
                        var offered = new ComboBox { Name = f.Key, Width = EditorWidth,
                                                     DropDownStyle = ComboBoxStyle.DropDown };
                        offered.Items.AddRange(f.Suggestions().Cast<object>().ToArray());
                        offered.Text = f.GetText(original);
                        readers.Add(s => f.SetText(s, offered.Text.Trim()));
                        return offered;
                    }
                    string stored = f.GetText(original);
                    string shown = TextForEditor(f, stored);
                    var text = new TextBox { Name = f.Key, Width = EditorWidth, Text = shown,
                                             UseSystemPasswordChar = f.IsMasked };
                    if (f.Rows > 1) {
                        text.Multiline = true;
                        text.AcceptsReturn = true;
                        text.ScrollBars = ScrollBars.Vertical;
                        text.Height = f.Rows * RowHeight - 4;
                    }
                    readers.Add(s => f.SetText(s, TextFromEditor(f, stored, shown, text.Text)));
                    return text;
                }
            }
        }

        // What a text editor shows for the stored text: a list one title a
        // line, the placeholder as nothing.
        internal static string TextForEditor(SettingField f, string stored)
        {
            if (f.IsList) {
                return string.Join("\r\n", Requests.RequestRules.SplitList(stored));
            }
            return f.EmptyMeans != null && stored == f.EmptyMeans ? "" : stored;
        }

        // The text to store for what the editor holds: the stored text itself
        // when the editor was left as shown, the placeholder for an emptied
        // one, a list's titles separated by '|'.
        internal static string TextFromEditor(SettingField f, string stored, string shown, string edited)
        {
            if (edited == shown) {
                return stored;
            }
            if (f.IsList) {
                edited = string.Join("|", Requests.RequestRules.SplitList(edited));
            }
            if (f.EmptyMeans != null && edited.Trim().Length == 0) {
                return f.EmptyMeans;
            }
            return edited;
        }

        private static object[] InstalledFaces()
        {
            using (var fonts = new InstalledFontCollection())
            {
                return fonts.Families.Select(family => family.Name)
                    .Distinct(StringComparer.OrdinalIgnoreCase)
                    .OrderBy(name => name, StringComparer.OrdinalIgnoreCase)
                    .Cast<object>()
                    .ToArray();
            }
        }
    }
}
