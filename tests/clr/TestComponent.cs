// A managed component for the hosting tests: its Command answers with values,
// throws, and sends notifications from a thread of its own.
using System;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using Newtonsoft.Json;

namespace ClrTests
{
    public sealed class CustomMessageException : Exception
    {
        public override string Message
        {
            get { return "custom message " + (40 + 2).ToString(CultureInfo.InvariantCulture); }
        }
    }

    public static class TestComponent
    {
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

        private static int calls;

        // Declared before the string overload: a lookup by name alone finds
        // this one first.
        public static int Command(int value)
        {
            return -999;
        }

        public static int Command(string command)
        {
            if (command == null) {
                return -77;
            }
            calls++;
            string[] parts = command.Split(new[] { ':' }, 2);
            string arg = parts.Length > 1 ? parts[1] : "";
            switch (parts[0]) {
                case "return":
                    return int.Parse(arg, CultureInfo.InvariantCulture);
                case "units":
                    return arg.Length;
                case "unit0":
                    return arg.Length > 0 ? arg[0] : -1;
                case "calls":
                    return calls;
                case "throw":
                    throw new InvalidOperationException(arg);
                case "throw-custom":
                    throw new CustomMessageException();
                case "json":
                    return JsonConvert.SerializeObject(new[] { 1, 2, 3 }).Length;
                case "garbage":
                    return MakeGarbage(int.Parse(arg, CultureInfo.InvariantCulture));
                case "acp":
                    return (int)GetACP();
                case "notify-from-thread":
                    return NotifyFromThread(arg);
                case "config-file":
                    // 1 when the default domain's configuration file is the
                    // argument, with the program's folder as its base.
                    return AppDomain.CurrentDomain.SetupInformation.ConfigurationFile == arg &&
                                   arg.StartsWith(AppDomain.CurrentDomain.SetupInformation.ApplicationBase,
                                                  StringComparison.Ordinal)
                               ? 1
                               : 0;
                case "web-request":
                    // The configuration system at work: HttpWebRequest's type
                    // initializer reads it (and TLS goes through it).
                    try {
                        return System.Net.WebRequest.Create("http://127.0.0.1/") is System.Net.HttpWebRequest ? 1 : 0;
                    } catch (TypeInitializationException) {
                        return -2;
                    }
                default:
                    return -1;
            }
        }

        // Allocates and collects, so that concurrent callers meet the
        // collector; returns the argument back.
        private static int MakeGarbage(int rounds)
        {
            var sb = new StringBuilder();
            for (int i = 0; i < rounds; i++) {
                sb.Append(new string('x', 100 + i % 50));
                if (sb.Length > 100000) {
                    sb.Clear();
                }
                if (i % 1000 == 0) {
                    GC.Collect();
                }
            }
            return rounds;
        }

        // "<window>:<code>:<text>": starts a new thread that sends the text as
        // WM_COPYDATA to the window (its handle's low 32 bits, signed) and
        // returns at once; the text goes in the ANSI code page, NUL-terminated.
        private static int NotifyFromThread(string arg)
        {
            string[] f = arg.Split(new[] { ':' }, 3);
            var window = new IntPtr(int.Parse(f[0], CultureInfo.InvariantCulture));
            var code = new IntPtr(int.Parse(f[1], CultureInfo.InvariantCulture));
            string text = f[2];
            var sender = new Thread(() => {
                try {
                    byte[] bytes = Encoding.GetEncoding((int)GetACP()).GetBytes(text + "\0");
                    IntPtr buffer = Marshal.AllocHGlobal(bytes.Length);
                    try {
                        Marshal.Copy(bytes, 0, buffer, bytes.Length);
                        var cds = new COPYDATASTRUCT { dwData = code, cbData = bytes.Length, lpData = buffer };
                        SendMessageW(window, 0x004A, IntPtr.Zero, ref cds);
                    } finally {
                        Marshal.FreeHGlobal(buffer);
                    }
                } catch (Exception e) {
                    Console.Error.WriteLine("notify-from-thread failed: " + e);
                }
            });
            sender.Start();
            return sender.ManagedThreadId;
        }
    }

    // Near misses of the entry's required form.
    public class InstanceCommand
    {
        public int Command(string command) { return 1; }
    }

    public static class VoidCommand
    {
        public static void Command(string command) { }
    }

    public static class LongCommand
    {
        public static long Command(string command) { return 1; }
    }

    public static class TwoArgumentCommand
    {
        public static int Command(string a, string b) { return 1; }
    }

    public static class IntOnlyCommand
    {
        public static int Command(int value) { return 1; }
    }
}

namespace ClrTests.Deeper
{
    public static class Nested
    {
        public static int Run(string command) { return 5; }
    }
}
