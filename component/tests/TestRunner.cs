// A small test runner for the component's rules: each case is a named
// action; a failed check throws. Prints one line per case and a summary, and
// exits with 1 when any case failed.
using System;
using System.Collections.Generic;
using System.Globalization;

namespace MirovanMusicBLL.Tests
{
    public sealed class CheckFailed : Exception
    {
        public CheckFailed(string message) : base(message)
        {
        }
    }

    public static class Check
    {
        public static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual)) {
                throw new CheckFailed(string.Format(CultureInfo.InvariantCulture, "{0}: expected <{1}>, got <{2}>",
                                                    what, expected, actual));
            }
        }

        public static void True(bool condition, string what)
        {
            if (!condition) {
                throw new CheckFailed(what);
            }
        }

        public static void Contains(string needle, string haystack, string what)
        {
            if (haystack == null || !haystack.Contains(needle)) {
                throw new CheckFailed(string.Format(CultureInfo.InvariantCulture, "{0}: <{1}> not in <{2}>", what,
                                                    needle, haystack));
            }
        }

        public static void NotContains(string needle, string haystack, string what)
        {
            if (haystack != null && haystack.Contains(needle)) {
                throw new CheckFailed(string.Format(CultureInfo.InvariantCulture, "{0}: <{1}> unexpectedly in <{2}>",
                                                    what, needle, haystack));
            }
        }
    }

    public static class TestRunner
    {
        public static int Main(string[] args)
        {
            if (args.Length == 2 && args[0] == "--write-states") {
                return StateTests.WriteStates(args[1]);
            }
            if (args.Length == 1 && args[0] == "--host-player") {
                return PlayerTests.HostPlayer();
            }
            if (args.Length >= 1 && args[0] == "--bench-requests") {
                return CollectionBench.Run(args.Length > 1 ? int.Parse(args[1], CultureInfo.InvariantCulture) : 5000);
            }
            if (args.Length >= 1 && args[0] == "--bench-music") {
                return MusicBench.Run(args.Length > 1 ? int.Parse(args[1], CultureInfo.InvariantCulture) : 20000);
            }
            var cases = new List<KeyValuePair<string, Action>>();
            RulesTests.Register(cases);
            EngineTests.Register(cases);
            DataTests.Register(cases);
            LogTests.Register(cases);
            ViewTests.Register(cases);
            ControlTests.Register(cases);
            ChatTests.Register(cases);
            TrustTests.Register(cases);
            StateTests.Register(cases);
            KeptTests.Register(cases);
            CommandTests.Register(cases);
            LibraryTests.Register(cases);
            MatchingTests.Register(cases);
            NearMissTests.Register(cases);
            RequestWordsTests.Register(cases);
            LyricsTests.Register(cases);
            PlayerTests.Register(cases);
            IrcTests.Register(cases);
            IngestTests.Register(cases);
            CrashTests.Register(cases);
            HostTests.Register(cases);
            ChatBench.Register(cases);
            LiveChatBench.Register(cases);
            // "--group g" runs the cases of one group: their names begin with
            // "g: "; the group "requests" is every case of no other group.
            // Any other argument is a name filter.
            string group = null;
            string filter = null;
            if (args.Length >= 2 && args[0] == "--group") {
                group = args[1];
                if (group != OtherGroup && !Array.Exists(Groups, g => g == group)) {
                    Console.WriteLine("FAIL no group " + group);
                    return 1;
                }
            } else if (args.Length > 0) {
                filter = args[0];
            }
            int failed = 0;
            int run = 0;
            foreach (var c in cases) {
                if (filter != null && !c.Key.Contains(filter)) {
                    continue;
                }
                if (group != null && GroupOf(c.Key) != group) {
                    continue;
                }
                ++run;
                try {
                    c.Value();
                    Console.WriteLine("PASS " + c.Key);
                } catch (Exception e) {
                    ++failed;
                    Console.WriteLine("FAIL " + c.Key + ": " + (e is CheckFailed ? e.Message : e.ToString()));
                }
            }
            if (run == 0) {
                Console.WriteLine("FAIL no case matched");
                return 1;
            }
            Console.WriteLine(failed == 0 ? "all {0} cases passed" : "{1} of {0} cases FAILED", run, failed);
            return failed == 0 ? 0 : 1;
        }

        private const string OtherGroup = "requests";
        private static readonly string[] Groups = { "library", "matching", "lyrics", "player", "irc", "ingest",
                                                    "crash", "host", "bench" };

        private static string GroupOf(string name)
        {
            foreach (string g in Groups) {
                if (name.StartsWith(g + ": ", StringComparison.Ordinal)) {
                    return g;
                }
            }
            return OtherGroup;
        }
    }
}
