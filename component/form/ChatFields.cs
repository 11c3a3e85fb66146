// The chat settings on the form: read from the component's settings file
// when the form opens, written back to it when the form is accepted with a
// change. The token stays in that file: it never goes to the plug-in.
using System;
using System.Collections.Generic;
using System.Linq;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL
{
    public static class ChatFields
    {
        public static void Fill(ComponentSettings s, LocalSettings local)
        {
            s.IrcNick = local.IrcNick;
            s.IrcToken = local.IrcToken;
            s.Moderators = string.Join("\n", local.Moderators);
            s.Replies = local.Replies ? 1 : 0;
            CommandWords words = local.CommandWords();
            foreach (SettingField f in Commands()) {
                f.SetText(s, words.Get(KindOf(f)));
            }
        }

        // Takes the edited chat settings into `local`; true when any changed.
        public static bool Apply(ComponentSettings before, ComponentSettings after, LocalSettings local)
        {
            bool changed = before.IrcNick != after.IrcNick || before.IrcToken != after.IrcToken ||
                           before.Moderators != after.Moderators || before.Replies != after.Replies;
            foreach (SettingField f in Commands()) {
                if (f.GetText(before) != f.GetText(after)) {
                    changed = true;
                    // Emptied: the command is off ("@@@" in the file).
                    string words = f.GetText(after).Trim();
                    local.Commands[Name(KindOf(f))] = words.Length == 0 ? RequestRules.NoCommand : words;
                }
            }
            if (!changed) {
                return false;
            }
            local.IrcNick = (after.IrcNick ?? "").Trim();
            local.IrcToken = (after.IrcToken ?? "").Trim();
            local.Moderators = Lines(after.Moderators);
            local.Replies = after.Replies != 0;
            return true;
        }

        // The name of a command in the settings file and the form.
        public static string Name(CommandKind kind)
        {
            return kind.ToString().ToLowerInvariant();
        }

        private static IEnumerable<SettingField> Commands()
        {
            return SettingFields.Chat.Where(f => f.Key.StartsWith(SettingFields.CommandPrefix, StringComparison.Ordinal));
        }

        private static CommandKind KindOf(SettingField f)
        {
            return (CommandKind)Enum.Parse(typeof(CommandKind), f.Key.Substring(SettingFields.CommandPrefix.Length), true);
        }

        private static List<string> Lines(string text)
        {
            return (text ?? "")
                .Split(new[] { '\n', '\r' }, StringSplitOptions.RemoveEmptyEntries)
                .Select(l => l.Trim())
                .Where(l => l.Length > 0)
                .Distinct(StringComparer.OrdinalIgnoreCase)
                .ToList();
        }
    }
}
