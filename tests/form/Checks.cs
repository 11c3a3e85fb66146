// A small check collector for the settings form's test programs: each failed
// check prints what was expected and what came, and the program's exit code
// counts the failures.
using System;
using System.Collections.Generic;
using System.Linq;

namespace MirovanMusicBLL.Tests
{
    internal sealed class Checks
    {
        public int Failures { get; private set; }

        public void True(bool condition, string what)
        {
            if (!condition) {
                Fail(what);
            }
        }

        public void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual)) {
                Fail(what + ": expected <" + expected + ">, got <" + actual + ">");
            }
        }

        // Lines compared one by one; an expected line that ends with '*'
        // only has to begin the actual one.
        public void Lines(IEnumerable<string> expected, IEnumerable<string> actual, string what)
        {
            List<string> want = expected.ToList();
            List<string> got = actual.ToList();
            bool same = want.Count == got.Count;
            for (int i = 0; same && i < want.Count; i++) {
                same = want[i].EndsWith("*", StringComparison.Ordinal)
                           ? got[i].StartsWith(want[i].Substring(0, want[i].Length - 1),
                                               StringComparison.Ordinal)
                           : got[i] == want[i];
            }
            if (!same) {
                Fail(what + ":\n    expected:\n      " + string.Join("\n      ", want) +
                     "\n    got:\n      " + string.Join("\n      ", got));
            }
        }

        private void Fail(string message)
        {
            Failures++;
            Console.WriteLine("FAILED: " + message);
        }
    }

    // Records what would reach the plug-in, one line per notification in the
    // form-script notation: "101 key|value", "102 key|value", "103 key|rgb",
    // "200 line".
    internal sealed class RecordingSink : INotificationSink
    {
        public readonly List<string> Sent = new List<string>();

        // When set, every call throws after recording.
        public Exception ThrowOnSend { get; set; }

        public void SetInt(string key, int value)
        {
            Record("101 " + key + "|" + value);
        }

        public void SetString(string key, string value)
        {
            Record("102 " + key + "|" + value);
        }

        public void SetColor(string key, int rgb)
        {
            Record("103 " + key + "|" + rgb);
        }

        public void Log(string line)
        {
            Record("200 " + line);
        }

        private void Record(string line)
        {
            Sent.Add(line);
            if (ThrowOnSend != null) {
                throw ThrowOnSend;
            }
        }
    }
}
