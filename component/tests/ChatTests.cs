// The IRC line grammar, the line reader, the back-off and the reply rate.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Chat;

namespace MirovanMusicBLL.Tests
{
    public static class ChatTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("lines that parse", ParsesLines));
            cases.Add(Case("malformed lines", RefusesMalformed));
            cases.Add(Case("lines to send stay one line within 512 bytes", FormatsLines));
            cases.Add(Case("line reader: limits, CR LF, invalid UTF-8", ReadsLines));
            cases.Add(Case("back-off grows, is capped, jittered and seedable", Backoff));
            cases.Add(Case("reply rate: a burst, then one per interval", Rate));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("chat: " + name, a);
        }

        private static void ParsesLines()
        {
            // line, command, prefix, nick, params joined by '|', tags "k=v" joined by ';' (sorted)
            var table = new[] {
                new[] { "PING :tmi.example", "PING", null, null, "tmi.example", "" },
                new[] { ":ann!ann@host PRIVMSG #room :hello  world", "PRIVMSG", "ann!ann@host", "ann",
                        "#room|hello  world", "" },
                new[] { ":srv.example 001 me :Welcome, me", "001", "srv.example", "srv.example", "me|Welcome, me", "" },
                new[] { "@display-name=Ann\\sB;bits=100 :ann!a@h PRIVMSG #r :点歌 晴天", "PRIVMSG", "ann!a@h", "ann",
                        "#r|点歌 晴天", "bits=100;display-name=Ann B" },
                new[] { "@a=1;a=2;b;=x;;c=\\:\\\\\\r\\q\\ :p CMD", "CMD", "p", "p", "", "a=2;b=;c=;\\\rq" },
                new[] { "privmsg   a   b :", "PRIVMSG", null, null, "a|b|", "" },
                new[] { "CMD a:b ::c", "CMD", null, null, "a:b|:c", "" },
                new[] { "@k=v   :n@h   JOIN  #x", "JOIN", "n@h", "n", "#x", "k=v" },
                new[] { "CMD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 :fifteen and more", "CMD", null, null,
                        "1|2|3|4|5|6|7|8|9|10|11|12|13|14|fifteen and more", "" },
            };
            foreach (string[] row in table) {
                string error;
                IrcLine l = IrcLine.Parse(row[0], out error);
                Check.True(l != null, "parses: " + row[0] + " (" + error + ")");
                Check.Equal(row[1], l.Command, "command of " + row[0]);
                Check.Equal(row[2], l.Prefix, "prefix of " + row[0]);
                Check.Equal(row[3], l.Nick, "nick of " + row[0]);
                Check.Equal(row[4], string.Join("|", l.Params), "params of " + row[0]);
                Check.Equal(row[5], string.Join(";", l.Tags.OrderBy(t => t.Key, StringComparer.Ordinal)
                                                         .Select(t => t.Key + "=" + t.Value)),
                            "tags of " + row[0]);
            }
        }

        private static void RefusesMalformed()
        {
            var table = new[] {
                "", ":", ": PRIVMSG #r :x", ":nick", "@tags", "@t=1 :p", "@t=1", "  ", "12 x", "1234 x",
                "PR1VMSG #r", "PRIVMSG\0 #r", "PRIVMSG #r :a\rb", "ÄÖ x", "٣٤٥ x",
                "CMD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
            };
            foreach (string line in table) {
                string error;
                IrcLine l = IrcLine.Parse(line, out error);
                Check.True(l == null, "refused: \"" + line + "\"");
                Check.True(!string.IsNullOrEmpty(error), "a reason for \"" + line + "\"");
            }
        }

        private static void FormatsLines()
        {
            Check.Equal("PRIVMSG #r :a  QUIT :x", IrcLine.Format("PRIVMSG", "#r", "a\r\nQUIT :x"),
                        "CR and LF cannot start a second command");
            Check.Equal("PRIVMSG #r :", IrcLine.Format("PRIVMSG", "#r", ""), "an empty last parameter");
            Check.Equal("PRIVMSG #r ::)", IrcLine.Format("PRIVMSG", "#r", ":)"), "a last parameter with a colon");
            Check.Equal("MODE #a_b +o", IrcLine.Format("MODE", "#a b", "+o"), "a middle parameter never splits");
            foreach (string unit in new[] { "x", "é", "点", "🎵" }) {
                string line = IrcLine.Format("PRIVMSG", "#r", string.Concat(Enumerable.Repeat(unit, 600)));
                int bytes = Encoding.UTF8.GetByteCount(line);
                Check.True(bytes <= 510 && bytes > 510 - 4, "cut near 510 bytes for " + unit + ": " + bytes);
                Check.True(!char.IsHighSurrogate(line[line.Length - 1]), "no half character at the end");
                Check.True(line.EndsWith(unit, StringComparison.Ordinal), "ends on a whole " + unit);
            }
        }

        private static void ReadsLines()
        {
            var bytes = new List<byte>();
            bytes.AddRange(Encoding.ASCII.GetBytes("a\r\nb\n"));
            bytes.AddRange(Enumerable.Repeat((byte)'x', 600));
            bytes.AddRange(Encoding.ASCII.GetBytes("\n\n"));
            bytes.AddRange(new byte[] { (byte)'c', 0xFF, 0xC3, (byte)'\n' });
            bytes.AddRange(Encoding.UTF8.GetBytes(new string('y', 512) + "\n"));
            bytes.AddRange(Encoding.ASCII.GetBytes("unfinished"));
            var reader = new LineReader(new MemoryStream(bytes.ToArray()), 512);
            var lines = new List<string>();
            string line;
            while ((line = reader.ReadLine()) != null) {
                lines.Add(line);
            }
            Check.Equal(5, lines.Count, "lines read: " + string.Join(",", lines.Select(l => l.Length.ToString())));
            Check.Equal("a", lines[0], "CR LF");
            Check.Equal("b", lines[1], "LF");
            Check.Equal("", lines[2], "an empty line after the skipped one");
            Check.Equal("c\uFFFD\uFFFD", lines[3], "invalid UTF-8 replaced");
            Check.Equal(512, lines[4].Length, "a line of exactly the limit is kept");
            Check.Equal(1, reader.Skipped, "the over-long line is skipped and counted");
            reader = new LineReader(new MemoryStream(Encoding.ASCII.GetBytes("a\nlast")), 512, true);
            Check.Equal("a", reader.ReadLine(), "a body's first line");
            Check.Equal("last", reader.ReadLine(), "a body's last line without LF");
            Check.Equal(null, reader.ReadLine(), "then the end");
            reader = new LineReader(new MemoryStream(Encoding.ASCII.GetBytes(new string('x', 600))), 512, true);
            Check.Equal(null, reader.ReadLine(), "an over-long last line without LF is skipped");
            Check.Equal(1, reader.Skipped, "and counted");
        }

        private static void Backoff()
        {
            var a = new ExponentialBackoff(TimeSpan.FromSeconds(1), TimeSpan.FromSeconds(60), 7);
            var b = new ExponentialBackoff(TimeSpan.FromSeconds(1), TimeSpan.FromSeconds(60), 7);
            for (int attempt = 1; attempt <= 40; ++attempt) {
                double ceiling = Math.Min(60, Math.Pow(2, attempt - 1));
                double ms = a.DelayBefore(attempt).TotalMilliseconds;
                Check.Equal(ms, b.DelayBefore(attempt).TotalMilliseconds, "same seed, same wait " + attempt);
                Check.True(ms >= ceiling * 500 && ms <= ceiling * 1000,
                           "attempt " + attempt + " waits " + ms + " ms within half to all of " + ceiling + " s");
            }
            var waits = Enumerable.Range(0, 20).Select(i => a.DelayBefore(10).TotalMilliseconds).Distinct().Count();
            Check.True(waits > 10, "waits are jittered: " + waits + " distinct of 20");
            Check.True(Throws(() => new ExponentialBackoff(TimeSpan.Zero, TimeSpan.FromSeconds(1), 1)),
                       "a zero first wait is refused");
            Check.True(Throws(() => new ExponentialBackoff(TimeSpan.FromSeconds(2), TimeSpan.FromSeconds(1), 1)),
                       "a cap below the first wait is refused");
        }

        private static void Rate()
        {
            var r = new SendRate(3, TimeSpan.FromSeconds(2));
            TimeSpan t = TimeSpan.FromSeconds(100);
            Check.True(r.TryTake(t) && r.TryTake(t) && r.TryTake(t), "a burst of three");
            Check.True(!r.TryTake(t), "a fourth waits");
            Check.Equal(TimeSpan.FromSeconds(2), r.Wait(t), "the wait for the fourth");
            Check.True(!r.TryTake(t + TimeSpan.FromSeconds(1.9)), "not before the interval");
            Check.True(r.TryTake(t + TimeSpan.FromSeconds(2)), "one after the interval");
            Check.True(!r.TryTake(t + TimeSpan.FromSeconds(2)), "and only one");
            TimeSpan later = t + TimeSpan.FromHours(1);
            Check.True(r.TryTake(later) && r.TryTake(later) && r.TryTake(later) && !r.TryTake(later),
                       "a long pause refills the burst, no more");
        }

        public static bool Throws(Action a)
        {
            try {
                a();
                return false;
            } catch (ArgumentException) {
                return true;
            }
        }
    }
}
