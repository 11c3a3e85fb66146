// What an accepted settings form sends: one notification for each setting
// whose value the user changed, in the order of the "Set:" message.
using System.Collections.Generic;

namespace MirovanMusicBLL
{
    public static class SettingsChanges
    {
        public static IList<Notification> Between(ComponentSettings before, ComponentSettings after)
        {
            var changes = new List<Notification>();
            foreach (SettingField f in SettingFields.Form) {
                if (f.IsLocal) {
                    continue;
                }
                switch (f.Kind) {
                    case SettingKind.Text:
                    case SettingKind.FontName:
                    case SettingKind.ViewName:
                        AddText(changes, f, f.GetText(before), f.GetText(after));
                        break;
                    case SettingKind.Color:
                        // Only the colour is the user's; the plug-in makes it opaque.
                        int rgb = f.GetNumber(after) & 0xFFFFFF;
                        if ((f.GetNumber(before) & 0xFFFFFF) != rgb) {
                            changes.Add(Notification.Color(f.Key, rgb));
                        }
                        break;
                    default:
                        int value = f.GetNumber(after);
                        if (f.GetNumber(before) != value) {
                            changes.Add(Notification.Integer(f.Key, value));
                        }
                        break;
                }
            }
            return changes;
        }

        private static void AddText(List<Notification> changes, SettingField f, string before, string after)
        {
            if (before == after) {
                return;
            }
            changes.Add(Notification.String(f.Key, after));
            if (after.Length == 0) {
                // The plug-in writes only non-empty values: the old text stays.
                changes.Add(Notification.Log("Settings form: " + f.Key +
                                             " was cleared, but the source keeps its stored value."));
            }
        }
    }
}
