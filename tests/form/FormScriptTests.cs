// The form script's parser: what each kind of line sends, in which order, and
// which result comes out.
using System.Linq;

namespace MirovanMusicBLL.Tests
{
    internal static class FormScriptTests
    {
        private struct Case
        {
            public string Name;
            public string Script;
            public string[] Steps;
            public int Result;
        }

        private const string Skipped = "200 Form script form-script.txt line ";

        private static readonly Case[] cases = {
            new Case { Name = "one of each code, then the result",
                       Script = "101 fontSize|48\n103 color|16711680\n102 font|微软雅黑\nresult 0",
                       Steps = new[] { "101 fontSize|48", "103 color|16711680", "102 font|微软雅黑" },
                       Result = 0 },
            new Case { Name = "no result line gives 0", Script = "101 bold|1\n",
                       Steps = new[] { "101 bold|1" }, Result = 0 },
            new Case { Name = "empty script", Script = "", Steps = new string[0], Result = 0 },
            new Case { Name = "result 1 alone", Script = "result 1", Steps = new string[0], Result = 1 },
            new Case { Name = "a failure result", Script = "result -7\n", Steps = new string[0],
                       Result = -7 },
            new Case { Name = "the result line first; settings still sent",
                       Script = "result 1\n101 fontSize|30", Steps = new[] { "101 fontSize|30" },
                       Result = 1 },
            new Case { Name = "string value verbatim: later bars and trailing space",
                       Script = "102 free_list|a|b |c ", Steps = new[] { "102 free_list|a|b |c " } },
            new Case { Name = "empty string value is sent", Script = "102 room_id|",
                       Steps = new[] { "102 room_id|" } },
            new Case { Name = "negative integer", Script = "101 outlineSize|-3",
                       Steps = new[] { "101 outlineSize|-3" } },
            new Case { Name = "colour keeps the low 24 bits", Script = "103 outlineColor|-1",
                       Steps = new[] { "103 outlineColor|16777215" } },
            new Case { Name = "comments, blank lines, CRLF, indentation and tabs",
                       Script = "# a comment\r\n\r\n   101 bold|1\r\n101\titalic|1\r\n\tresult\t1\r\n",
                       Steps = new[] { "101 bold|1", "101 italic|1" }, Result = 1 },
            new Case { Name = "integer that is not a number", Script = "101 fontSize|big",
                       Steps = new[] { Skipped +
                                       "1 skipped: value of fontSize is not a 32-bit integer: \"big\"." } },
            new Case { Name = "integer beyond 32 bits", Script = "103 color|4294967295",
                       Steps = new[] { Skipped + "1 skipped: value of color is not a 32-bit integer*" } },
            new Case { Name = "unknown code", Script = "104 x|1\n1 text",
                       Steps = new[] { Skipped + "1 skipped: unknown code \"104\"*",
                                       Skipped + "2 skipped: unknown code \"1\"*" } },
            new Case { Name = "empty key", Script = "102 |value",
                       Steps = new[] { Skipped + "1 skipped: empty key." } },
            new Case { Name = "no bar", Script = "101 fontSize 48",
                       Steps = new[] { Skipped + "1 skipped: no '|' between key and value." } },
            new Case { Name = "no code", Script = "fontSize|48",
                       Steps = new[] { Skipped + "1 skipped: expected a code*" } },
            new Case { Name = "bad result keeps the default", Script = "result yes",
                       Steps = new[] { Skipped + "1 skipped: result is not a 32-bit integer*" }, Result = 0 },
            new Case { Name = "the first result counts", Script = "result 1\nresult 0",
                       Steps = new[] { Skipped + "2 skipped: second result line." }, Result = 1 },
            new Case { Name = "malformed lines are reported in their place", Script = "101 a|1\nbad\n101 b|2",
                       Steps = new[] { "101 a|1", Skipped + "2 skipped: *", "101 b|2" } },
        };

        public static void Run(Checks check)
        {
            foreach (Case c in cases) {
                FormScript script = FormScript.Parse(c.Script);
                var sink = new RecordingSink();
                foreach (Notification n in script.Steps) {
                    n.SendTo(sink);
                }
                check.Lines(c.Steps, sink.Sent, c.Name + ": sent");
                check.Lines(c.Steps, script.Steps.Select(n => n.ToString()), c.Name + ": notation");
                check.Equal(c.Result, script.Result, c.Name + ": result");
            }
        }
    }
}
