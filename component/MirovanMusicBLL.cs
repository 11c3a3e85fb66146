// The component's one entry point: the plug-in runs Command with one text
// command on its own thread and waits for the result.
using System;
using System.Globalization;
using System.IO;

namespace MirovanMusicBLL
{
    public static class MirovanMusicBLL
    {
        // Results of Command.
        public const int Done = 0;
        public const int FormNotAccepted = 1;
        public const int UnknownCommand = -1;
        public const int BadPayload = -2;
        public const int Failed = -3;

        private const string InitPrefix = "init:";
        private const string SetPrefix = "Set:";
        private const string ControlPrefix = "Control:";

        // The settings of the last valid "Set:"; the defaults before the first.
        private static volatile ComponentSettings settings = new ComponentSettings();

        public static ComponentSettings Settings
        {
            get { return settings; }
        }

        // Runs one command. No exception leaves this method: a failure is
        // logged to the plug-in (when it can be reached) and returns Failed.
        public static int Command(string command)
        {
            try {
                return Run(command ?? "");
            } catch (Exception e) {
                Notifier.Log(Requests.LogText.Sentence("Command failed: " + e.Message));
                return Failed;
            }
        }

        private static int Run(string command)
        {
            if (command.StartsWith(InitPrefix, StringComparison.Ordinal)) {
                return Init(command.Substring(InitPrefix.Length));
            }
            if (command.StartsWith(SetPrefix, StringComparison.Ordinal)) {
                return Set(command.Substring(SetPrefix.Length));
            }
            if (command.StartsWith(ControlPrefix, StringComparison.Ordinal)) {
                return RoomControl.Current.Run(command.Substring(ControlPrefix.Length),
                                               SongRequestService.Current.Runner);
            }
            switch (command) {
                case "start":
                    SongRequestService.Current.Start(settings, ComponentFolder());
                    return Done;
                case "stop":
                    SongRequestService.Current.Stop();
                    return Done;
                case "quit":
                    // An open settings form closes as cancelled. The thread
                    // that shows it owns the plug-in's window and is busy with
                    // the form until it closes: nothing more is sent there.
                    if (CancelOpenForm()) {
                        Notifier.Window = IntPtr.Zero;
                    }
                    SongRequestService.Current.Stop();
                    RoomControl.Current.Reset();
                    // The plug-in is going away: nothing may reach its window now.
                    Notifier.Window = IntPtr.Zero;
                    return Done;
                case "ShowForm":
                    return ShowFormCommand.Run(settings, ComponentFolder());
                default:
                    return UnknownCommand;
            }
        }

        // "init:" carries the window handle's low 32 bits as a signed number;
        // sign-extended, they are the handle.
        private static int Init(string number)
        {
            int handle;
            if (!int.TryParse(number, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out handle)) {
                return BadPayload;
            }
            Notifier.Window = new IntPtr(handle);
            return Done;
        }

        private static int Set(string body)
        {
            string error;
            ComponentSettings parsed = ComponentSettings.Parse(body, out error);
            if (parsed == null) {
                Notifier.Log(error);
            } else {
                settings = parsed;
            }
            return Done;
        }

        // Windows Forms is loaded only where a form was shown.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        private static bool CancelOpenForm()
        {
            try {
                return WinFormsSettingsEditor.CancelOpen();
            } catch (Exception) {
                return false;
            }
        }

        private static string ComponentFolder()
        {
            return Path.GetDirectoryName(typeof(MirovanMusicBLL).Assembly.Location);
        }
    }
}
