// The host-log lines of the engine: one wording, each a sentence that says
// what happened and why in words.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class LogTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("every line is a sentence without enum names", Sentences));
            cases.Add(Case("each refusal gives its reason", Reasons));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("log: " + name, a);
        }

        // The lines of a story that reaches every outcome, skip and gift, the
        // replay's warnings and each outcome's line on its own.
        private static void Sentences()
        {
            RequestRules r = Fixtures.Open();
            r.HostCommands = RequestRules.SplitCommands("切歌");
            r.ViewerCommands = RequestRules.SplitCommands("跳过");
            r.MaxLengthSeconds = 360;
            r.Price = 2;
            r.WaitingPerViewer = 1;
            r.Cooldown = CooldownMode.PerViewer;
            r.CooldownSeconds = 30;
            r.PlayFreeListWhenIdle = true;
            r.PaidBeforeFree = true;
            r.FreeList = RequestRules.SplitList("夜航");
            var d = new Desk(r);
            d.Engine.Advance(0);
            d.Say(1, "a", "跳过");
            d.Say(2, "a", "点歌");
            d.Say(3, "a", "点歌 不存在");
            d.Say(4, "a", "点歌 长夜漫漫");
            d.Say(5, "a", "点歌 晴天", 3);
            d.Say(6, "b", "点歌 晴天", 2);
            d.Say(7, "a", "点歌 海边的风");
            d.Say(8, "c", "点歌 海边的风");
            d.Say(9, "a", "点歌 Blue Hour");
            d.Say(10, "b", "跳过");
            d.Say(11, "a", "跳过");
            d.Say(12, "主播", "切歌", 0, true);
            d.Engine.Advance(2000);
            var lines = new List<string>(d.Log);
            foreach (RequestResult result in Enum.GetValues(typeof(RequestResult))) {
                lines.Add(LogText.Outcome(new RequestOutcome { Result = result, User = "a", Query = "q" }, r));
            }
            ChatReplay.Parse(new StringReader("x\n{\"user\": \"a\"}\n{\"t\": 1}\n{\"t\": 1, \"user\": \"a\", \"gift\": -1}"),
                             lines.Add);
            lines.Add(LogText.Sentence("Song requests stopped by an error: the disk is full"));

            string all = string.Join("\n", lines);
            foreach (string kind in new[] { "now playing", "finished", "for a request", "skipped by the streamer",
                                            "skipped by its requester", "skip by", "gift from", "chat replay line" }) {
                Check.Contains(kind, all.ToLowerInvariant(), "the lines include one of kind \"" + kind + "\"");
            }
            string[] enumNames = Enum.GetNames(typeof(RequestResult)).Concat(Enum.GetNames(typeof(CooldownMode)))
                                     .ToArray();
            foreach (string line in lines) {
                Check.True(line.Length > 1 && !char.IsLower(line[0]), "begins with a capital: " + line);
                Check.True(line.EndsWith(".", StringComparison.Ordinal), "ends with a full stop: " + line);
                Check.True(!line.Contains(".."), "one full stop: " + line);
                foreach (string name in enumNames) {
                    Check.NotContains(name, line, "no enum name");
                }
            }
        }

        private static void Reasons()
        {
            RequestRules r = Fixtures.Open();
            r.MaxLengthSeconds = 390;
            r.WaitingPerViewer = 2;
            Song song = Fixtures.Catalogue().Find("夜航");
            var table = new[] {
                new { Result = RequestResult.Accepted, Mode = CooldownMode.None, Paid = true, Position = 2,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 accepted, paid with gifts, place 2 in the queue." },
                new { Result = RequestResult.Accepted, Mode = CooldownMode.None, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 accepted, free, playing now." },
                new { Result = RequestResult.NoTitle, Mode = CooldownMode.None, Paid = false, Position = 0,
                      Want = "Request by 小鱼 refused: no title after the request word." },
                new { Result = RequestResult.TooLong, Mode = CooldownMode.None, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 refused: longer than the limit of 6.5 minutes." },
                new { Result = RequestResult.AlreadyListed, Mode = CooldownMode.None, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 refused: already playing or waiting." },
                new { Result = RequestResult.WaitingLimit, Mode = CooldownMode.None, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 refused: 小鱼 already has 2 songs waiting, the most a " +
                             "viewer may have." },
                new { Result = RequestResult.CoolingDown, Mode = CooldownMode.PerViewer, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 refused: the viewer cools down for 17 more seconds." },
                new { Result = RequestResult.CoolingDown, Mode = CooldownMode.PerSong, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 refused: the song cools down for 17 more seconds." },
                new { Result = RequestResult.NeedsGift, Mode = CooldownMode.None, Paid = false, Position = 0,
                      Want = "Request by 小鱼 for 夜航 - 阿岚 refused: it costs gift value 5, and 小鱼 has 3." },
            };
            foreach (var row in table) {
                r.Cooldown = row.Mode;
                var o = new RequestOutcome { Result = row.Result, User = "小鱼", Query = "夜航", Song = song,
                                             Paid = row.Paid, Position = row.Position, SecondsLeft = 17, Price = 5,
                                             Balance = 3 };
                Check.Equal(row.Want, LogText.Outcome(o, r), row.Result + " " + row.Mode);
            }
            Check.Equal("Request by 小鱼 for \"不存在\" refused: the song catalogue has no such song.",
                        LogText.Outcome(new RequestOutcome { Result = RequestResult.UnknownSong, User = "小鱼",
                                                             Query = "不存在" },
                                        r),
                        "an unknown song is named as typed");
        }
    }
}
