// Key presses as the X server delivers them, through the XTest extension:
// what a user's keyboard does, to whichever window has the focus.
using System;
using System.Runtime.InteropServices;

namespace MirovanMusicBLL.Tests
{
    internal static class KeyPresses
    {
        private const ulong EscapeKeysym = 0xFF1B;

        [DllImport("libX11.so.6")]
        private static extern IntPtr XOpenDisplay(IntPtr name);

        [DllImport("libX11.so.6")]
        private static extern int XCloseDisplay(IntPtr display);

        [DllImport("libX11.so.6")]
        private static extern byte XKeysymToKeycode(IntPtr display, ulong keysym);

        [DllImport("libX11.so.6")]
        private static extern int XFlush(IntPtr display);

        [DllImport("libXtst.so.6")]
        private static extern int XTestFakeKeyEvent(IntPtr display, uint keycode, bool isPress, ulong delay);

        public static void Escape()
        {
            IntPtr display = XOpenDisplay(IntPtr.Zero);
            if (display == IntPtr.Zero) {
                throw new InvalidOperationException("no X display for the key press");
            }
            try {
                uint code = XKeysymToKeycode(display, EscapeKeysym);
                XTestFakeKeyEvent(display, code, true, 0);
                XTestFakeKeyEvent(display, code, false, 0);
                XFlush(display);
            } finally {
                XCloseDisplay(display);
            }
        }
    }
}
