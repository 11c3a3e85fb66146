// The chat commands of the streamer, the moderators and the viewers, with
// the answer each gives.
using System;
using System.Collections.Generic;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class CommandTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("streamer and moderator commands", StreamerCommands));
            cases.Add(Case("viewers may not use the streamer's commands", ViewersRefused));
            cases.Add(Case("viewer commands", ViewerCommands));
            cases.Add(Case("command words can be changed", ChangedWords));
            cases.Add(Case("request replies", RequestReplies));
            cases.Add(Case("huge messages are cut", Bounds));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("commands: " + name, a);
        }

        // A desk whose replies are kept; three waiting songs behind a playing one.
        private sealed class Room
        {
            public readonly Desk Desk;
            public readonly List<string> Replies = new List<string>();
            private double t = 10;

            public Room(RequestRules rules = null)
            {
                rules = rules ?? Fixtures.Open();
                rules.Commands.Moderators.Add("modaccount");
                Desk = new Desk(rules);
                Desk.Engine.Reply = (m, text) => Replies.Add(text);
                Say("a", "点歌 晴天", false, null, rules.Price);
                Say("b", "点歌 夜航", false, null, rules.Price);
                Say("c", "点歌 海边的风", false, null, rules.Price);
                Say("b", "点歌 Blue Hour", false, null, rules.Price);
                Replies.Clear();
            }

            public string Say(string user, string text, bool host = false, string account = null, int gift = 0)
            {
                t += 1;
                int before = Replies.Count;
                Desk.Engine.Handle(new ChatMessage(t, user, text, gift, host, account));
                return Replies.Count > before ? Replies[Replies.Count - 1] : null;
            }
        }

        private static void StreamerCommands()
        {
            // who, command, reply, queue after
            var table = new[] {
                new[] { "host", "删歌 2", "@主播 已删除《海边的风》（c 点的）", "夜航,Blue Hour" },
                new[] { "host", "删歌 夜航", "@主播 已删除《夜航》（b 点的）", "海边的风,Blue Hour" },
                new[] { "host", "删歌 9", "@主播 歌单里没有 9", "夜航,海边的风,Blue Hour" },
                new[] { "host", "删歌", "@主播 请写上歌名或排位", "夜航,海边的风,Blue Hour" },
                new[] { "mod", "顶歌 3", "@小管 《Blue Hour》移到了第 1 位", "Blue Hour,夜航,海边的风" },
                new[] { "mod", "顶歌：海边的风", "@小管 《海边的风》移到了第 1 位", "海边的风,夜航,Blue Hour" },
                new[] { "host", "清空歌单", "@主播 歌单已清空（3 首）", "" },
            };
            foreach (string[] row in table) {
                var room = new Room();
                string reply = row[0] == "host" ? room.Say("主播", row[1], true) : room.Say("小管", row[1], false, "ModAccount");
                Check.Equal(row[2], reply, "reply to " + row[1]);
                Check.Equal(row[3], room.Desk.QueueTitles(), "queue after " + row[1]);
            }

            var r = new Room();
            Check.Equal("@主播 点歌已暂停", r.Say("主播", "暂停点歌", true), "pause");
            Check.Equal("@d × 主播暂停了点歌", r.Say("d", "点歌 长夜漫漫"), "a request while paused");
            Check.True(r.Say("主播", "点歌 长夜漫漫", true).StartsWith("@主播 √"), "the streamer still requests");
            Check.Equal("@主播 点歌已恢复", r.Say("主播", "恢复点歌", true), "resume");
            Check.Equal("@主播 已禁止 d 点歌", r.Say("主播", "拉黑 d", true), "block a user");
            Check.Equal("@d × d 不能点歌", r.Say("d", "点歌 晴天"), "a blocked user's request");
            Check.Equal("@主播 已禁点《晴天》", r.Say("主播", "禁歌 晴天", true), "block a song");
            Check.Equal("@e × 《晴天》不能点", r.Say("e", "点歌 晴天"), "a blocked song");
            Check.Equal("@主播 已解禁 晴天", r.Say("主播", "解禁 晴天", true), "unblock a song");
            Check.Equal("@主播 已解禁 d", r.Say("主播", "解禁 d", true), "unblock a user");
            Check.Equal("@主播 x 没有被禁", r.Say("主播", "解禁 x", true), "unblock what is not blocked");
        }

        private static void ViewersRefused()
        {
            foreach (string command in new[] { "删歌 1", "顶歌 2", "暂停点歌", "拉黑 b", "禁歌 夜航", "清空歌单" }) {
                var room = new Room();
                string before = room.Desk.QueueTitles();
                Check.Equal(null, room.Say("c", command), "no answer to a viewer's " + command);
                Check.Equal(before, room.Desk.QueueTitles(), "nothing changed by a viewer's " + command);
                Check.True(!room.Desk.Engine.Paused, "not paused by a viewer");
                Check.Contains("Command by c refused", string.Join("\n", room.Desk.Log), "logged");
            }
        }

        private static void ViewerCommands()
        {
            RequestRules rules = Fixtures.Open();
            rules.Price = 2;
            var r = new Room(rules);
            Check.Equal("@x 正在播放《晴天》 - 林远（a 点的）", r.Say("x", "当前歌曲"), "now playing");
            Check.Equal("@b b：第 1 位《夜航》，第 3 位《Blue Hour》", r.Say("b", "我的点歌"), "my requests");
            Check.Equal("@x x 没有在排队的歌", r.Say("x", "我的点歌"), "my requests, none");
            r.Say("p", "点歌 长夜漫漫", false, null, 2);
            Check.Equal(0, r.Desk.Engine.GiftValueOf("p"), "the price was spent");
            Check.Equal("@p p 取消了《长夜漫漫》", r.Say("p", "取消点歌"), "cancel");
            Check.Equal(2, r.Desk.Engine.GiftValueOf("p"), "a cancelled paid request gives the price back");
            Check.Equal("@b b 取消了《Blue Hour》", r.Say("b", "取消点歌"), "cancel takes the latest");
            Check.Equal("夜航,海边的风", r.Desk.QueueTitles(), "the queue after the cancels");
            Check.Equal("@x x 没有在排队的歌", r.Say("x", "取消点歌"), "cancel, none");
        }

        private static void ChangedWords()
        {
            RequestRules rules = Fixtures.Open();
            rules.Commands.Set(CommandKind.Remove, "!remove|!rm");
            rules.Commands.Set(CommandKind.NowPlaying, "@@@");
            var r = new Room(rules);
            Check.Equal("@主播 已删除《夜航》（b 点的）", r.Say("主播", "!RM 1", true), "a new word, any case");
            Check.Equal(null, r.Say("主播", "删歌 1", true), "the old word is gone");
            Check.Equal(null, r.Say("x", "当前歌曲"), "a command turned off");
            Check.Equal(null, r.Say("主播", "!removeall", true), "a word must stand alone");
        }

        private static void RequestReplies()
        {
            RequestRules rules = Fixtures.Open();
            rules.Price = 3;
            rules.Cooldown = CooldownMode.PerViewer;
            rules.CooldownSeconds = 60;
            var r = new Room(rules);
            Check.Equal("@z × 曲库里没有《不存在》", r.Say("z", "点歌 不存在"), "not found");
            Check.Equal("@z × z 点《长夜漫漫》需送价值 3 的礼物（还差 3）", r.Say("z", "点歌 长夜漫漫"), "the price");
            Check.Equal("@z √ z 送礼点歌《长夜漫漫》，排第 3 位", r.Say("z", "点歌 长夜漫漫", false, null, 3),
                        "accepted with its place (b's second request fell in the cooldown)");
            Check.Equal("@z × z 点歌冷却中，还需 59 秒", r.Say("z", "点歌 Blue Hour"), "cooldown with seconds left");
        }

        private static void Bounds()
        {
            var d = new Desk(Fixtures.Open());
            string huge = new string('长', 10 * 1024 * 1024 / 3);
            RequestOutcome o = d.Say(1, new string('u', 100000), "点歌 " + huge);
            Check.Equal(RequestResult.UnknownSong, o.Result, "unknown");
            Check.Equal(InputBounds.Title, o.Query.Length, "the title is cut");
            Check.Equal(InputBounds.User, o.User.Length, "the user name is cut");
            foreach (string line in d.Log) {
                Check.True(line.Length < 400, "log lines stay short: " + line.Length);
            }
            Check.True(d.Engine.Line().Length < 400, "the line stays short");
            Check.Equal("a🎵", InputBounds.Cut("a🎵b", 3), "a pair kept whole");
            Check.Equal("a", InputBounds.Cut("a🎵b", 2), "never half a pair");

            // A display name with an escaped line break (IRC tags) and a
            // bridge's title with control characters stay on one line.
            RequestOutcome broken = d.Say(2, "Ann\nB\u2028\t", "点歌 长夜\r\n漫漫\u0007");
            Check.Equal("Ann B", broken.User, "the name on one line, trimmed");
            Check.Equal("长夜  漫漫", broken.Query, "the title on one line");
            foreach (char c in d.Engine.Line() + string.Join("", d.Log.ToArray())) {
                Check.True(!char.IsControl(c) && c != '\u2028', "no control character reaches the line or the log");
            }
        }
    }
}
