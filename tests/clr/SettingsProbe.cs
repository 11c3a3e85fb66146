// Checks the component's parsing of the "Set:" body against the order of the
// settings message's fields, through the hosting interfaces.
using System;
using System.Globalization;
using System.Reflection;
using MirovanMusicBLL;

namespace ClrTests
{
    public static class SettingsProbe
    {
        // The settings object's property of each message field, in field order.
        private static readonly string[] properties = {
            "RoomId", "Font", "Color", "FontSize", "TextOpacity", "BackgroundColor", "BackgroundOpacity", "Bold",
            "Italic", "Underline", "UseFreeList", "FreeCut", "FreePlayMode", "LimitMode", "ColdMode", "OrderPrice",
            "ColdSecond", "PlayingInfo", "Lyrics", "NextInfo", "OrderInfo", "HostMethod", "UserMethod", "FreeList",
            "IsMusicLength", "MusicLength", "Outline", "OutlineOpacity", "OutlineColor", "OutlineSize",
        };

        // The body's fields parsed: 0 when every property holds its field's
        // value, the number of the first field that does not, -1 when the
        // body was rejected, -2 on a missing property.
        public static int Command(string body)
        {
            string error;
            ComponentSettings s = ComponentSettings.Parse(body, out error);
            if (s == null) {
                return -1;
            }
            string[] fields = ComponentSettings.SplitFields(body);
            for (int i = 0; i < properties.Length; i++) {
                PropertyInfo p = typeof(ComponentSettings).GetProperty(properties[i]);
                if (p == null) {
                    return -2;
                }
                object value = p.GetValue(s, null);
                object expected = p.PropertyType == typeof(int)
                                      ? (object)int.Parse(fields[i], CultureInfo.InvariantCulture)
                                      : fields[i];
                if (!expected.Equals(value)) {
                    return i + 1;
                }
            }
            return 0;
        }
    }
}
