// The "ShowForm" command: the user edits the settings of the source being
// configured, and each change goes to the plug-in as a settings notification
// before the command returns.
//
// In this order:
// - a form script (FormScript) in the component's folder: its settings are
//   sent and its result returned, no form is shown;
// - else the settings form, modal on the calling thread: on OK the changed
//   settings are sent and the result is Accepted, on Cancel or close
//   NotAccepted;
// - no form can be shown (no display): NotAccepted, with a log line.
// Nothing escapes: any exception is logged and gives Failed.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL
{
    public static class ShowFormCommand
    {
        public const int Accepted = 0;
        public const int NotAccepted = 1;
        public const int Failed = 2;

        // current: the settings of the last "Set:" (null: the defaults);
        // componentFolder: where the form script is looked for.
        public static int Run(ComponentSettings current, string componentFolder)
        {
            return Run(current, componentFolder, NotifierSink.Instance, new WinFormsSettingsEditor());
        }

        public static int Run(ComponentSettings current, string componentFolder, INotificationSink sink,
                              ISettingsEditor editor)
        {
            try {
                FormScript script = FormScript.Load(componentFolder);
                if (script != null) {
                    Send(script.Steps, sink);
                    return script.Result;
                }
                ComponentSettings before = SettingFields.Copy(current ?? new ComponentSettings());
                string localPath = LocalSettings.DefaultPath();
                string problem;
                LocalSettings local = LocalSettings.Load(localPath, out problem);
                MusicFields.Fill(before, local);
                ChatFields.Fill(before, local);
                ComponentSettings edited;
                if (editor.Edit(SettingFields.Copy(before), out edited) != FormOutcome.Accepted) {
                    return NotAccepted;
                }
                Send(SettingsChanges.Between(before, edited), sink);
                bool music = MusicFields.Apply(before, edited, local);
                bool chat = ChatFields.Apply(before, edited, local);
                if (chat && !music) {
                    if (problem != null) {
                        TryLog(sink, Requests.LogText.Sentence("Chat settings not saved: the settings file " +
                                                               localPath + " is unusable (" + problem + ")"));
                    } else {
                        local.Save(localPath);
                        TryLog(sink, Requests.LogText.Sentence("Chat settings saved to " + localPath));
                    }
                }
                if (music) {
                    if (problem != null) {
                        TryLog(sink, Requests.LogText.Sentence("Music settings not saved: the settings file " +
                                                               localPath + " is unusable (" + problem + ")"));
                    } else {
                        local.Save(localPath);
                        TryLog(sink, Requests.LogText.Sentence("Music settings saved to " + localPath));
                    }
                }
                return Accepted;
            } catch (FormUnavailableException e) {
                TryLog(sink, Requests.LogText.Sentence("Settings form not shown: " + e.Message));
                return NotAccepted;
            } catch (Exception e) {
                TryLog(sink, Requests.LogText.Sentence("Settings form failed: " + e.GetType().FullName + ": " + e.Message));
                return Failed;
            }
        }

        private static void Send(IEnumerable<Notification> steps, INotificationSink sink)
        {
            foreach (Notification n in steps) {
                n.SendTo(sink);
            }
        }

        private static void TryLog(INotificationSink sink, string line)
        {
            try {
                sink.Log(line);
            } catch (Exception) {
                // The plug-in cannot be told; the result still says it failed.
            }
        }
    }
}
