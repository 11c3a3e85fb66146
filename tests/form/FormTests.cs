// The settings form's test program: runs the named group of checks and
// exits with the number of failed checks (0: all held).
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Tests
{
    internal static class FormTests
    {
        private static int Main(string[] args)
        {
            var groups = new Dictionary<string, Action<Checks>> {
                { "script", FormScriptTests.Run },       { "changes", SettingsChangesTests.Run },
                { "command", ShowFormCommandTests.Run }, { "no-display", NoDisplayTests.Unset },
                { "dead-display", NoDisplayTests.Dead }, { "window", WindowTests.Run },
                { "music", MusicFieldsTests.Run },      { "chat", ChatFieldsTests.Run },
            };
            Action<Checks> group;
            if (args.Length != 1 || !groups.TryGetValue(args[0], out group)) {
                Console.WriteLine("usage: form-tests.exe " + string.Join("|", groups.Keys));
                return 100;
            }
            var check = new Checks();
            group(check);
            Console.WriteLine(args[0] + ": " +
                              (check.Failures == 0 ? "all checks held" : check.Failures + " failed"));
            return Math.Min(check.Failures, 99);
        }
    }
}
