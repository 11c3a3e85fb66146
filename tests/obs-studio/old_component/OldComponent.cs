// A song-request component as they were before the streamer's controls: it
// knows "init:", "Set:", "start", "stop", "ShowForm" and "quit", shows one
// line on start, and answers every other command -1 (unknown). The plug-in
// must keep working with it.
using System;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;

namespace MirovanMusicBLL
{
    public static class MirovanMusicBLL
    {
        public const string Line = "【点歌台】旧版组件的一行字";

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

        private static IntPtr window;

        public static int Command(string command)
        {
            command = command ?? "";
            if (command.StartsWith("init:", StringComparison.Ordinal)) {
                window = new IntPtr(int.Parse(command.Substring(5), CultureInfo.InvariantCulture));
                return 0;
            }
            if (command.StartsWith("Set:", StringComparison.Ordinal)) {
                return 0;
            }
            switch (command) {
            case "start":
                Send(1, Line);
                Send(200, "MirovanMusicBLL: the old component started.");
                return 0;
            case "stop":
            case "quit":
                return 0;
            case "ShowForm":
                return 1;
            default:
                Send(200, "MirovanMusicBLL: the old component does not know " + command);
                return -1;
            }
        }

        private static void Send(int code, string text)
        {
            if (window == IntPtr.Zero) {
                return;
            }
            byte[] bytes = Encoding.GetEncoding((int)GetACP()).GetBytes(text + "\0");
            IntPtr buffer = Marshal.AllocHGlobal(bytes.Length);
            try {
                Marshal.Copy(bytes, 0, buffer, bytes.Length);
                var cds = new COPYDATASTRUCT { dwData = new IntPtr(code), cbData = bytes.Length, lpData = buffer };
                SendMessageW(window, 0x004A, IntPtr.Zero, ref cds);
            } finally {
                Marshal.FreeHGlobal(buffer);
            }
        }
    }
}
