// A component that writes every command it receives to journal.txt in its own
// folder, and on "start" sends text notifications from a thread of its own.
using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace MirovanMusicBLL
{
    public static class MirovanMusicBLL
    {
        [StructLayout(LayoutKind.Sequential)]
        private struct COPYDATASTRUCT
        {
            public IntPtr dwData;
            public int cbData;
            public IntPtr lpData;
        }

        [DllImport("user32.dll")]
        private static extern IntPtr SendMessageW(IntPtr window, uint message, IntPtr wParam, ref COPYDATASTRUCT data);

        [DllImport("kernel32.dll")]
        private static extern uint GetACP();

        private static IntPtr window;
        private static Thread sender;

        private static string Folder()
        {
            return Path.GetDirectoryName(typeof(MirovanMusicBLL).Assembly.Location);
        }

        public static int Command(string command)
        {
            try {
                File.AppendAllText(Path.Combine(Folder(), "journal.txt"), command + "\n", new UTF8Encoding(false));
                if (command.StartsWith("init:")) window = new IntPtr(int.Parse(command.Substring(5)));
                if (command == "start") {
                    sender = new Thread(SendLines);
                    sender.Start();
                }
                if (command == "stop" && sender != null) sender.Join();
                return command == "ShowForm" ? 7 : 0;
            } catch (Exception) {
                return -1;
            }
        }

        private static void Send(int code, string text)
        {
            byte[] bytes = Encoding.GetEncoding((int)GetACP()).GetBytes(text + "\0");
            IntPtr memory = Marshal.AllocHGlobal(bytes.Length);
            try {
                Marshal.Copy(bytes, 0, memory, bytes.Length);
                COPYDATASTRUCT data = new COPYDATASTRUCT { dwData = new IntPtr(code), cbData = bytes.Length, lpData = memory };
                SendMessageW(window, 0x4A, IntPtr.Zero, ref data);
            } finally {
                Marshal.FreeHGlobal(memory);
            }
        }

        private static void SendLines()
        {
            Send(1, "正在播放: 晴天 - 周杰伦 | 下一首: 稻香");
            Send(101, "fontSize|30");
            Send(200, "sent from thread " + Thread.CurrentThread.ManagedThreadId + " 100%");
        }
    }
}
