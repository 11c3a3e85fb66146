// The settings form shown with Windows Forms, modal on the calling thread.
// Windows Forms is touched only once a display is known to be there: without
// one, its first use throws TypeInitializationException, and that stays a
// FormUnavailableException here. An exception raised while the form runs
// (in any of its handlers) closes the form and is thrown from Edit.
using System;
using System.Runtime.CompilerServices;
using System.Threading;
using System.Windows.Forms;

namespace MirovanMusicBLL
{
    public sealed class WinFormsSettingsEditor : ISettingsEditor
    {
        // The form being shown, for CancelOpen from another thread.
        private static readonly object openSync = new object();
        private static Form open;
        private static bool cancelRequested;

        // Closes the form being shown, if any, as if the user cancelled it.
        // Any thread; the form closes on its own thread soon after. True when
        // a form was open.
        public static bool CancelOpen()
        {
            lock (openSync) {
                if (open == null) {
                    return false;
                }
                cancelRequested = true;
                Form form = open;
                if (form.IsHandleCreated) {
                    form.BeginInvoke(new MethodInvoker(() => form.DialogResult = DialogResult.Cancel));
                }
                return true;
            }
        }

        public FormOutcome Edit(ComponentSettings current, out ComponentSettings edited)
        {
            edited = null;
            string missing = MissingDisplay();
            if (missing != null) {
                throw new FormUnavailableException(missing);
            }
            SettingsForm form;
            try {
                form = CreateForm(current);
            } catch (TypeInitializationException e) {
                throw new FormUnavailableException("the window system did not start: " + Innermost(e).Message,
                                                   e);
            }
            using (form)
            {
                return ShowModal(form, out edited);
            }
        }

        // Why no window can be opened, or null. On Unix the form needs an X
        // display; Windows always has its desktop.
        private static string MissingDisplay()
        {
            PlatformID platform = Environment.OSVersion.Platform;
            if (platform == PlatformID.Unix || platform == PlatformID.MacOSX) {
                if (string.IsNullOrEmpty(Environment.GetEnvironmentVariable("DISPLAY"))) {
                    return "no display (DISPLAY is not set)";
                }
            }
            return null;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static SettingsForm CreateForm(ComponentSettings current)
        {
            return new SettingsForm(current);
        }

        private static FormOutcome ShowModal(SettingsForm form, out ComponentSettings edited)
        {
            edited = null;
            Exception failure = null;
            ThreadExceptionEventHandler onFailure = (sender, e) =>
            {
                if (failure == null) {
                    failure = e.Exception;
                }
                form.DialogResult = DialogResult.Abort;
            };
            DialogResult result;
            // A cancel asked for before the form had a window takes effect
            // once it is shown.
            EventHandler onShown = (sender, e) =>
            {
                lock (openSync) {
                    if (cancelRequested) {
                        form.DialogResult = DialogResult.Cancel;
                    }
                }
            };
            form.Shown += onShown;
            lock (openSync) {
                open = form;
                cancelRequested = false;
            }
            Application.ThreadException += onFailure;
            try {
                result = form.ShowDialog();
            } catch (Exception) {
                // Mono lets an exception from a timer's handler leave the modal
                // loop before the loop has ended itself; what the loop left
                // queued would end the next form at once.
                form.Dispose();
                Application.DoEvents();
                throw;
            } finally {
                Application.ThreadException -= onFailure;
                form.Shown -= onShown;
                lock (openSync) {
                    open = null;
                }
            }
            if (failure != null) {
                throw new InvalidOperationException(
                    "one of its handlers threw " + failure.GetType().FullName + ": " + failure.Message,
                    failure);
            }
            if (result != DialogResult.OK) {
                return FormOutcome.Cancelled;
            }
            edited = form.Edited;
            return FormOutcome.Accepted;
        }

        private static Exception Innermost(Exception e)
        {
            while (e.InnerException != null) {
                e = e.InnerException;
            }
            return e;
        }
    }
}
