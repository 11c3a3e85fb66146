// Plays the user of a settings page: keeps a copy of what the form showed,
// changes the settings as the test says, and gives the test's outcome.
using System;

namespace MirovanMusicBLL.Tests
{
    internal sealed class SettingsPageEditor : ISettingsEditor
    {
        public ComponentSettings Shown;
        public Action<ComponentSettings> Change = s => { };
        public FormOutcome Outcome = FormOutcome.Accepted;

        public FormOutcome Edit(ComponentSettings current, out ComponentSettings edited)
        {
            Shown = SettingFields.Copy(current);
            Change(current);
            edited = current;
            return Outcome;
        }
    }
}
