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
        // A case runs when its name contains one of the plain arguments (or
        // there are none) and none of those that begin with '!'.
        private static bool Selected(string name, string[] args)
        {
            bool any = false;
            bool included = false;
            foreach (string a in args) {
                if (a.StartsWith("!", StringComparison.Ordinal)) {
                    if (name.Contains(a.Substring(1))) {
                        return false;
                    }
                } else {
                    any = true;
                    included |= name.Contains(a);
                }
            }
            return !any || included;
        }

        public static int Main(string[] args)
        {
            var cases = new List<KeyValuePair<string, Action>>();
            RulesTests.Register(cases);
            EngineTests.Register(cases);
            DataTests.Register(cases);
            LogTests.Register(cases);
            ChatTests.Register(cases);
            StateTests.Register(cases);
            CommandTests.Register(cases);
            IrcTests.Register(cases);
            IngestTests.Register(cases);
            int failed = 0;
            int run = 0;
            foreach (var c in cases) {
                if (!Selected(c.Key, args)) {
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
            Console.WriteLine(failed == 0 ? "all {0} cases passed" : "{1} of {0} cases FAILED", run, failed);
            if (run == 0) {
                Console.WriteLine("FAIL no case matches " + string.Join(" ", args));
                return 1;
            }
            return failed == 0 ? 0 : 1;
        }
    }
}
