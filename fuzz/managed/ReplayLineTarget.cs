// A line of a chat replay (component/requests/ChatReplay.cs): it gives a
// message or a reason, never an exception; a message has a time that is a
// finite number of seconds from 0, a user name without surrounding space,
// a gift of at least 0; written back as JSON it reads as the same message.
// Now and then the line goes in as part of a whole replay, which must keep
// its good lines in time order and give one warning sentence for each other.
using System;
using System.Collections.Generic;
using System.IO;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Fuzz
{
    public static class ReplayLineTarget
    {
        private const string GoodLine = "{\"t\": 1, \"user\": \"a\", \"message\": \"点歌 晴天\"}";

        public static void Run(string line)
        {
            string error;
            ChatMessage m = ChatReplay.ParseLine(line, out error);
            Invariant.Holds((m == null) != (error == null), "a message or a reason, not both");
            if (m == null) {
                Invariant.Holds(error.Length > 0, "the reason is not empty");
            } else {
                CheckMessage(m);
                string again;
                ChatMessage back = ChatReplay.ParseLine(AsJson(m), out again);
                Invariant.Holds(back != null, "a message written back reads again: " + again);
                Invariant.Holds(back.At.Equals(m.At) && back.User == m.User && back.Text == m.Text &&
                                    back.Gift == m.Gift && back.FromHost == m.FromHost,
                                "a message written back reads as the same message");
            }
            if (line.GetHashCode() % 16 == 0) {
                RunReplay(line);
            }
        }

        private static void CheckMessage(ChatMessage m)
        {
            Invariant.Holds(!double.IsNaN(m.At) && !double.IsInfinity(m.At) && m.At >= 0,
                            "the time is finite and not negative");
            Invariant.Holds(m.User.Length > 0 && m.User == m.User.Trim(), "a user name, trimmed");
            Invariant.Holds(m.Gift >= 0, "a gift of at least 0");
            Invariant.Holds(m.Text != null, "a text");
        }

        private static string AsJson(ChatMessage m)
        {
            var o = new JObject { { "t", m.At }, { "user", m.User }, { "message", m.Text } };
            if (m.Gift != 0) {
                o.Add("gift", m.Gift);
            }
            if (m.FromHost) {
                o.Add("host", true);
            }
            return o.ToString(Newtonsoft.Json.Formatting.None);
        }

        // The line between two good ones, in a replay.
        private static void RunReplay(string line)
        {
            var warnings = new List<string>();
            string text = GoodLine + "\n" + line + "\n" + GoodLine + "\n";
            List<ChatMessage> messages = ChatReplay.Parse(new StringReader(text), warnings.Add);
            int lines = 0;
            using (var reader = new StringReader(text)) {
                string l;
                while ((l = reader.ReadLine()) != null) {
                    if (l.Trim().Length > 0) {
                        ++lines;
                    }
                }
            }
            Invariant.Holds(messages.Count + warnings.Count == lines, "each line a message or a warning");
            for (int i = 1; i < messages.Count; i++) {
                Invariant.Holds(messages[i - 1].At <= messages[i].At, "messages in time order");
            }
            foreach (ChatMessage m in messages) {
                CheckMessage(m);
            }
            foreach (string w in warnings) {
                Invariant.Holds(w.StartsWith("Chat replay line ", StringComparison.Ordinal) && w.EndsWith("."),
                                "a warning is a sentence naming its line");
            }
        }
    }
}
