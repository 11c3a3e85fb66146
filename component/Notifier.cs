// Notifications to the plug-in: WM_COPYDATA messages to the window whose
// handle "init:" announced, each with a code and a NUL-terminated text in the
// system's ANSI code page.
using System;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace MirovanMusicBLL
{
    public static class Notifier
    {
        public const int ShowTextCode = 1;
        public const int ShowViewTextCode = 2;
        public const int RoomStateCode = 3;
        public const int SetIntSettingCode = 101;
        public const int SetStringSettingCode = 102;
        public const int SetColorSettingCode = 103;
        public const int LogTextCode = 200;

        private const uint WM_COPYDATA = 0x004A;

        [StructLayout(LayoutKind.Sequential)]
        private struct COPYDATASTRUCT
        {
            public IntPtr dwData;
            public int cbData;
            public IntPtr lpData;
        }

        [DllImport("user32.dll")]
        private static extern IntPtr SendMessageW(IntPtr hWnd, uint msg, IntPtr wParam, ref COPYDATASTRUCT cds);

        [DllImport("kernel32.dll")]
        private static extern uint GetACP();

        // The notification window's handle, read and written from any thread.
        private static long window;

        private static readonly Lazy<Encoding> ansi = new Lazy<Encoding>(AnsiEncoding, true);

        // The notification window; IntPtr.Zero until "init:" and after "quit".
        public static IntPtr Window
        {
            get { return new IntPtr(Interlocked.Read(ref window)); }
            set { Interlocked.Exchange(ref window, value.ToInt64()); }
        }

        public static bool ShowText(string text)
        {
            return Send(ShowTextCode, text);
        }

        // The text of one view of the overlay: "view|text" (README: Views).
        public static bool ShowView(string view, string text)
        {
            return Send(ShowViewTextCode, view + "|" + text);
        }

        // The room's state for the streamer's controls (README: The
        // streamer's controls): sent only once the plug-in asked for it.
        public static bool ShowRoomState(string json)
        {
            return Send(RoomStateCode, json);
        }

        public static bool SetInt(string key, int value)
        {
            return Send(SetIntSettingCode, key + "|" + value.ToString(CultureInfo.InvariantCulture));
        }

        public static bool SetString(string key, string value)
        {
            return Send(SetStringSettingCode, key + "|" + value);
        }

        // rgb holds the colour 0xRRGGBB in its low 24 bits; the plug-in makes
        // it opaque.
        public static bool SetColor(string key, int rgb)
        {
            return Send(SetColorSettingCode, key + "|" + (rgb & 0xFFFFFF).ToString(CultureInfo.InvariantCulture));
        }

        // What begins each of the component's lines in the host log.
        public const string LogPrefix = "MirovanMusicBLL: ";

        // One line for the host log, a sentence in the wording of
        // Requests.LogText; the component's name goes before it.
        public static bool Log(string line)
        {
            return Send(LogTextCode, LogPrefix + line);
        }

        // Sends one notification and waits until the window has handled it.
        // Returns false when there is no window yet or the message could not
        // be sent; never throws.
        public static bool Send(int code, string text)
        {
            IntPtr target = Window;
            if (target == IntPtr.Zero) {
                return false;
            }
            IntPtr buffer = IntPtr.Zero;
            try {
                byte[] encoded = ansi.Value.GetBytes(text ?? "");
                buffer = Marshal.AllocHGlobal(encoded.Length + 1);
                Marshal.Copy(encoded, 0, buffer, encoded.Length);
                Marshal.WriteByte(buffer, encoded.Length, 0);
                var cds = new COPYDATASTRUCT {
                    dwData = new IntPtr(code),
                    cbData = encoded.Length + 1,
                    lpData = buffer,
                };
                SendMessageW(target, WM_COPYDATA, IntPtr.Zero, ref cds);
                return true;
            } catch (Exception) {
                return false;
            } finally {
                if (buffer != IntPtr.Zero) {
                    Marshal.FreeHGlobal(buffer);
                }
            }
        }

        // The encoding of the ANSI code page. Embedded runtimes may report
        // us-ascii as their default, so the code page is asked for explicitly;
        // UTF-8 stands in when the code page is unknown to this runtime.
        private static Encoding AnsiEncoding()
        {
            try {
                return Encoding.GetEncoding((int)GetACP());
            } catch (Exception) {
                return new UTF8Encoding(false);
            }
        }
    }
}
