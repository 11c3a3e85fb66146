// The settings form as "ShowForm" uses it: shown modally on the calling
// thread, it gives the settings the user accepted.
using System;

namespace MirovanMusicBLL
{
    public enum FormOutcome
    {
        Accepted,
        Cancelled,
    }

    public interface ISettingsEditor
    {
        // Shows current for editing and returns once the user is done; on
        // Accepted, edited holds the settings as the user left them (current
        // itself is not changed). Throws FormUnavailableException when no
        // form can be shown here, anything else on a failure.
        FormOutcome Edit(ComponentSettings current, out ComponentSettings edited);
    }

    // No form can be shown: no display, or the window system does not start.
    public sealed class FormUnavailableException : Exception
    {
        public FormUnavailableException(string message) : base(message)
        {
        }

        public FormUnavailableException(string message, Exception inner) : base(message, inner)
        {
        }
    }
}
