// A button that shows a colour as its face and "#RRGGBB" as its text, and
// lets the user pick another one in the system's colour dialog.
using System;
using System.Drawing;
using System.Globalization;
using System.Windows.Forms;

namespace MirovanMusicBLL
{
    public sealed class ColorButton : Button
    {
        private int rgb;

        public ColorButton()
        {
            FlatStyle = FlatStyle.Flat;
            UseVisualStyleBackColor = false;
            Width = 100;
            Show(0);
        }

        // The colour 0xRRGGBB.
        public int Rgb
        {
            get {
                return rgb;
            }
            set {
                Show(value & 0xFFFFFF);
            }
        }

        protected override void OnClick(EventArgs e)
        {
            base.OnClick(e);
            using (var dialog = new ColorDialog())
            {
                dialog.AnyColor = true;
                dialog.FullOpen = true;
                dialog.Color = Opaque(rgb);
                if (dialog.ShowDialog(FindForm()) == DialogResult.OK) {
                    Rgb = dialog.Color.ToArgb();
                }
            }
        }

        private void Show(int value)
        {
            rgb = value;
            BackColor = Opaque(value);
            int luma =
                (((value >> 16) & 0xFF) * 299 + ((value >> 8) & 0xFF) * 587 + (value & 0xFF) * 114) / 1000;
            ForeColor = luma < 128 ? Color.White : Color.Black;
            Text = "#" + value.ToString("X6", CultureInfo.InvariantCulture);
        }

        private static Color Opaque(int value)
        {
            return Color.FromArgb(unchecked((int)0xFF000000) | value);
        }
    }
}
