// What an accepted form sends for the changes between two settings, and the
// wiring of the settings table to ComponentSettings.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

namespace MirovanMusicBLL.Tests
{
    internal static class SettingsChangesTests
    {
        // The keys of the "Set:" message, in its order.
        private static readonly string[] messageKeys = {
            "room_id",
            "font",
            "color",
            "fontSize",
            "textOpacity",
            "backgroundColor",
            "backgroundOpacity",
            "bold",
            "italic",
            "underline",
            "use_free_list",
            "free_cut",
            "free_play_mode",
            "limit_mode",
            "cold_mode",
            "order_price",
            "cold_second",
            "playing_info",
            "lyrics",
            "next_info",
            "order_info",
            "host_method",
            "user_method",
            "free_list",
            "is_music_length",
            "music_length",
            "outline",
            "outlineOpacity",
            "outlineColor",
            "outlineSize",
        };

        private struct Case
        {
            public string Name;
            public Action<ComponentSettings> Before;
            public Action<ComponentSettings> After;
            public string[] Sent;
        }

        private static readonly Case[] cases = {
            new Case { Name = "nothing changed", After = Unchanged, Sent = new string[0] },
            new Case { Name = "an integer", After = s => s.FontSize = 48,
                       Sent = new[] { "101 fontSize|48" } },
            new Case { Name = "a string", After = s => s.Font = "微软雅黑",
                       Sent = new[] { "102 font|微软雅黑" } },
            new Case { Name = "a colour sends its low 24 bits",
                       After = s => s.Color = unchecked((int)0xFF0000FF), Sent = new[] { "103 color|255" } },
            new Case { Name = "a colour whose alpha alone differs is unchanged",
                       After = s => s.OutlineColor = 0x00808080, Sent = new string[0] },
            new Case { Name = "a switch", After = s => s.Underline = 1, Sent = new[] { "101 underline|1" } },
            new Case { Name = "several, in message order", After = ChangeThree,
                       Sent = new[] { "102 room_id|123", "101 bold|1", "101 outlineSize|4" } },
            new Case { Name = "a cleared string is sent, with a note that the old value stays",
                       Before = s => s.RoomId = "123", After = s => s.RoomId = "",
                       Sent = new[] { "102 room_id|", "200 Settings form: room_id was cleared*" } },
            new Case { Name = "a view chosen: sent after the message's settings",
                       After = s => { s.View = "next"; s.FontSize = 30; },
                       Sent = new[] { "101 fontSize|30", "102 view|next" } },
            new Case { Name = "the classic line chosen by its name", After = s => s.View = "line",
                       Sent = new[] { "102 view|line" } },
            new Case { Name = "a string changed only in case", Before = s => s.HostMethod = "abc",
                       After = s => s.HostMethod = "ABC", Sent = new[] { "102 host_method|ABC" } },
        };

        private static void Unchanged(ComponentSettings s)
        {
        }

        private static void ChangeThree(ComponentSettings s)
        {
            s.OutlineSize = 4;
            s.Bold = 1;
            s.RoomId = "123";
        }

        public static void Run(Checks check)
        {
            foreach (Case c in cases) {
                var before = new ComponentSettings();
                if (c.Before != null) {
                    c.Before(before);
                }
                ComponentSettings after = SettingFields.Copy(before);
                c.After(after);
                var sink = new RecordingSink();
                foreach (Notification n in SettingsChanges.Between(before, after)) {
                    n.SendTo(sink);
                }
                check.Lines(c.Sent, sink.Sent, c.Name);
            }
            TableFollowsTheMessage(check);
            EveryFieldHasItsOwnProperty(check);
            CopySharesNothing(check);
        }

        private static void TableFollowsTheMessage(Checks check)
        {
            check.Lines(messageKeys, SettingFields.All.Select(f => f.Key), "settings table keys");
        }

        // Each property of ComponentSettings gets a value of its own; every
        // field must read back exactly one of them, and no two fields the same.
        private static void EveryFieldHasItsOwnProperty(Checks check)
        {
            var s = new ComponentSettings();
            PropertyInfo[] properties = typeof(ComponentSettings)
                                            .GetProperties(BindingFlags.Public | BindingFlags.Instance)
                                            .Where(p => p.CanWrite)
                                            .ToArray();
            check.Equal(ComponentSettings.FieldCount + 1 + SettingFields.Music.Count + SettingFields.Chat.Count,
                        properties.Length, "settings properties: the message's, the view, the music and the chat");
            var owner = new Dictionary<string, string>();
            for (int i = 0; i < properties.Length; i++) {
                string mark = (7000 + i).ToString();
                if (properties[i].PropertyType == typeof(string)) {
                    properties[i].SetValue(s, "p" + mark, null);
                    owner["p" + mark] = properties[i].Name;
                } else {
                    properties[i].SetValue(s, 7000 + i, null);
                    owner[mark] = properties[i].Name;
                }
            }
            var seen = new HashSet<string>();
            foreach (SettingField f in SettingFields.Form) {
                string value = f.IsText ? f.GetText(s) : f.GetNumber(s).ToString();
                check.True(owner.ContainsKey(value),
                           f.Key + " reads a property of its own (read " + value + ")");
                check.True(seen.Add(value), f.Key + " reads the same property as another field");
                // Written back through the field, the property changes.
                if (f.IsText) {
                    f.SetText(s, "written");
                    check.Equal("written", f.GetText(s), f.Key + " write");
                } else {
                    f.SetNumber(s, -5);
                    check.Equal(-5, f.GetNumber(s), f.Key + " write");
                }
            }
        }

        private static void CopySharesNothing(Checks check)
        {
            var s = new ComponentSettings { RoomId = "9", FontSize = 77, OutlineColor = 0x123456, View = "lyrics" };
            ComponentSettings copy = SettingFields.Copy(s);
            check.Equal(0, SettingsChanges.Between(s, copy).Count, "a copy differs in nothing");
            copy.FontSize = 1;
            check.Equal(77, s.FontSize, "changing the copy leaves the original");
        }
    }
}
