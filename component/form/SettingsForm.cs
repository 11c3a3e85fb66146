// The settings form: one editor for each setting, the text's appearance on
// the left, the song-request options on the right, OK and Cancel below.
// Every editor's Name is its setting's key.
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

        public SettingsForm(ComponentSettings current)
        {
            original = SettingFields.Copy(current);
            Text = "MirovanTV点歌设置";
            FormBorderStyle = FormBorderStyle.FixedDialog;
            MaximizeBox = false;
            MinimizeBox = false;
            StartPosition = FormStartPosition.CenterScreen;
            AutoSize = true;
            AutoSizeMode = AutoSizeMode.GrowAndShrink;
            Padding = new Padding(8);

            var layout = new TableLayoutPanel { AutoSize = true, ColumnCount = 2, Dock = DockStyle.Fill };
            TableLayoutPanel top = Grid();
            layout.Controls.Add(top, 0, 0);
            layout.SetColumnSpan(top, 2);
            var pages = new Dictionary<string, TableLayoutPanel>();
            int column = 0;
            foreach (string page in new[] { SettingFields.TextPage, SettingFields.SongRequestPage }) {
                var group = new GroupBox { Text = page, AutoSize = true, AutoSizeMode = AutoSizeMode.GrowAndShrink,
                                           Dock = DockStyle.Fill, Padding = new Padding(6) };
                TableLayoutPanel grid = Grid();
                grid.Dock = DockStyle.Fill;
                group.Controls.Add(grid);
                layout.Controls.Add(group, column++, 1);
                pages.Add(page, grid);
            }
            foreach (SettingField f in SettingFields.All) {
                AddEditor(f.Page == null ? top : pages[f.Page], f);
            }

            var ok = new Button { Name = OkName, Text = "确定", DialogResult = DialogResult.OK };
            var cancel = new Button { Name = CancelName, Text = "取消", DialogResult = DialogResult.Cancel };
            var buttons = new FlowLayoutPanel { AutoSize = true, FlowDirection = FlowDirection.RightToLeft,
                                                Dock = DockStyle.Fill };
            buttons.Controls.Add(cancel);
            buttons.Controls.Add(ok);
            layout.Controls.Add(buttons, 0, 2);
            layout.SetColumnSpan(buttons, 2);
            AcceptButton = ok;
            CancelButton = cancel;
            Controls.Add(layout);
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

        private static TableLayoutPanel Grid()
        {
            var grid = new TableLayoutPanel { AutoSize = true, ColumnCount = 2 };
            grid.ColumnStyles.Add(new ColumnStyle(SizeType.AutoSize));
            grid.ColumnStyles.Add(new ColumnStyle(SizeType.AutoSize));
            return grid;
        }

        private void AddEditor(TableLayoutPanel grid, SettingField f)
        {
            int row = grid.RowCount++;
            if (f.Kind == SettingKind.Switch) {
                int stored = f.GetNumber(original);
                var box = new CheckBox { Name = f.Key, Text = f.Label, AutoSize = true, Checked = f.IsOn(stored) };
                grid.Controls.Add(box, 0, row);
                grid.SetColumnSpan(box, 2);
                // Untouched, a switch keeps its stored value (say 2); toggled, it becomes 1 or 0.
                readers.Add(s => f.SetNumber(s, box.Checked == f.IsOn(stored) ? stored : (box.Checked ? 1 : 0)));
                return;
            }
            grid.Controls.Add(new Label { Text = f.Label, AutoSize = true, Anchor = AnchorStyles.Left }, 0, row);
            grid.Controls.Add(CreateEditor(f), 1, row);
        }

        private Control CreateEditor(SettingField f)
        {
            switch (f.Kind) {
                case SettingKind.Integer: {
                    int stored = f.GetNumber(original);
                    // The range widens to hold a stored value outside it.
                    var number = new NumericUpDown { Name = f.Key, Width = 100,
                                                     Minimum = Math.Min(f.Minimum, stored),
                                                     Maximum = Math.Max(f.Maximum, stored), Value = stored };
                    readers.Add(s => f.SetNumber(s, (int)number.Value));
                    return number;
                }
                case SettingKind.Color: {
                    int stored = f.GetNumber(original);
                    var button = new ColorButton { Name = f.Key, Rgb = stored };
                    readers.Add(s => f.SetNumber(s, (stored & unchecked((int)0xFF000000)) | button.Rgb));
                    return button;
                }
                case SettingKind.FontName: {
                    var combo = new ComboBox { Name = f.Key, Width = 180, DropDownStyle = ComboBoxStyle.DropDown };
                    combo.Items.AddRange(InstalledFaces());
                    combo.Text = f.GetText(original);
                    readers.Add(s => f.SetText(s, combo.Text));
                    return combo;
                }
                default: {
                    var text = new TextBox { Name = f.Key, Width = 180, Text = f.GetText(original) };
                    readers.Add(s => f.SetText(s, text.Text));
                    return text;
                }
            }
        }

        private static object[] InstalledFaces()
        {
            using (var fonts = new InstalledFontCollection()) {
                return fonts.Families.Select(family => family.Name)
                    .Distinct(StringComparer.OrdinalIgnoreCase)
                    .OrderBy(name => name, StringComparer.OrdinalIgnoreCase)
                    .Cast<object>()
                    .ToArray();
            }
        }
    }
}
