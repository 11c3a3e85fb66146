// Who may do what, as the chat vouches for it, and chat text made plain:
// tables of lines for the channel's members, for reading a PRIVMSG, for the
// engine's control commands, and for the cleaning of names and titles.
using System;
using System.Collections.Generic;
using System.Linq;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class TrustTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("IRC formatting and bidirectional controls are taken out", CleansText));
            cases.Add(Case("channel members: operators and accounts as the server tells", Members));
            cases.Add(Case("a PRIVMSG read: who the server vouches for", Interprets));
            cases.Add(Case("control commands count only by what the chat vouches for", Controls));
            cases.Add(Case("the default back-off waits at most 30 s", BackoffCap));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("chat: " + name, a);
        }

        private static void CleansText()
        {
            // raw, cleaned
            var table = new[] {
                new[] { "\u000304麦田边", "麦田边" },
                new[] { "\u00034,12麦田边\u000f", "麦田边" },
                new[] { "\u000399,99x", "x" },
                new[] { "\u0003123", "3" },             // two digits at most
                new[] { "\u00034,x", ",x" },            // a comma without a digit stays
                new[] { "\u0003,5x", ",5x" },           // no foreground: no background either
                new[] { "\u0004FF00aa夜航", "夜航" },
                new[] { "\u0004ff00aa,000000夜航", "夜航" },
                new[] { "\u0002粗\u0002 \u001d斜\u001d \u001f下\u001f \u001e删\u001e \u0011等\u0011 \u0016反\u0016", "粗 斜 下 删 等 反" },
                new[] { "阿杰\u202e歌点", "阿杰歌点" },
                new[] { "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f\u061c", "" },
                new[] { "晴天 \u2067dlrow\u2069", "晴天 dlrow" },
                new[] { "plain text, 普通", "plain text, 普通" },
                new[] { "", "" },
                new[] { "\u0003", "" },
            };
            foreach (string[] row in table) {
                Check.Equal(row[1], ChatText.Clean(row[0]), "cleaned: " + Escaped(row[0]));
            }
            Check.Equal("", ChatText.Clean(null), "null is empty");

            // Through the engine: what it matches, shows and answers.
            var desk = new Desk(Fixtures.Open());
            var replies = new List<string>();
            desk.Engine.Reply = (m, text) => replies.Add(text);
            RequestOutcome o = desk.Say(1, "\u202e阿杰\u0002", "点歌 \u000304,01夜航\u000f");
            Check.Equal(RequestResult.Accepted, o.Result, "a coloured title is found");
            Check.Equal("@阿杰 √ 阿杰 点歌《夜航》，马上播放", replies.Single(), "the reply holds no control");
            Check.True(!desk.Engine.Line().Any(c => ChatText.IsBidiControl(c) || c < ' '), "the line holds no control");
        }

        private static void Members()
        {
            var m = new ChannelMembers("#room");
            Action<string> feed = text => {
                string error;
                IrcLine line = IrcLine.Parse(text, out error);
                Check.True(line != null, "parses: " + text);
                m.Apply(line, "bot");
            };
            feed(":srv 005 bot PREFIX=(qaohv)~&@%+ CHANMODES=beI,k,l,imnpst :are supported");
            feed(":bot!b@h JOIN #room");
            feed(":srv 353 bot = #room :~owner &admin @op %half +voice plain @+both bot");
            // nick, operator, account after each step
            Action<string, bool, string, string> expect = (nick, op, account, when) => {
                Check.Equal(op, m.IsOperator(nick), nick + " operator " + when);
                Check.Equal(account, m.AccountOf(nick), nick + "'s account " + when);
            };
            var names = new[] {
                new { Nick = "owner", Op = true }, new { Nick = "admin", Op = true }, new { Nick = "op", Op = true },
                new { Nick = "OP", Op = true }, new { Nick = "half", Op = false }, new { Nick = "voice", Op = false },
                new { Nick = "plain", Op = false }, new { Nick = "both", Op = true }, new { Nick = "stranger", Op = false },
            };
            foreach (var n in names) {
                expect(n.Nick, n.Op, null, "from NAMES");
            }
            feed(":op!o@h MODE #room +o-o+v plain op half");
            feed(":op!o@h MODE #room +bk-o *!*@spam key half");
            feed(":op!o@h MODE #other +o voice");
            expect("plain", true, null, "after +o");
            expect("op", false, null, "after -o");
            expect("half", false, null, "after +v, and a -o with list and key arguments before it");
            expect("voice", false, null, "a mode of another channel");
            feed(":plain!p@h NICK newplain");
            expect("newplain", true, null, "renamed");
            expect("plain", false, null, "the old nick");
            feed(":acc!a@h JOIN #room accname :Real Name");
            expect("acc", false, "accname", "extended-join");
            feed(":acc!a@h ACCOUNT other");
            expect("acc", false, "other", "account-notify");
            feed(":acc!a@h NICK acc2");
            expect("acc2", false, "other", "the account follows a new nick");
            feed(":acc2!a@h ACCOUNT *");
            expect("acc2", false, null, "logged out");
            feed(":nob!n@h JOIN #room * :Real");
            expect("nob", false, null, "extended-join without an account");
            feed(":owner!o@h PART #room");
            feed(":op!o@h KICK #room admin :bye");
            feed(":both!b@h QUIT :gone");
            expect("owner", false, null, "after PART");
            expect("admin", false, null, "after KICK");
            expect("both", false, null, "after QUIT");
            feed(":bot!b@h PART #room");
            Check.Equal(0, m.Count, "the client left: nothing known");
        }

        private static void Interprets()
        {
            var options = new IrcOptions { Host = "h", Port = 1, Channel = "#room", RequestReward = "rw" };
            var members = new ChannelMembers("#room");
            foreach (string text in new[] { ":bot!b@h JOIN #room", ":srv 353 bot = #room :@chanop bot room" }) {
                string e;
                members.Apply(IrcLine.Parse(text, out e), "bot");
            }
            // platform tags acknowledged, account-tag acknowledged, line; then
            // shown name, text, host, account, trust
            var table = new[] {
                new { Platform = true, Tags = false, Line = "@display-name=Ann :ann!a@h PRIVMSG #room :hi", User = "Ann",
                      Text = "hi", Host = false, Account = "ann", Trust = ChatTrust.Account },
                new { Platform = true, Tags = false, Line = "@badges=broadcaster/1 :x!x@h PRIVMSG #room :hi", User = "x",
                      Text = "hi", Host = true, Account = "x", Trust = ChatTrust.Account },
                new { Platform = true, Tags = false, Line = ":room!r@h PRIVMSG #room :hi", User = "room", Text = "hi",
                      Host = true, Account = "room", Trust = ChatTrust.Account },
                new { Platform = true, Tags = false, Line = "@user-id=5;room-id=5 :y!y@h PRIVMSG #room :hi", User = "y",
                      Text = "hi", Host = true, Account = "y", Trust = ChatTrust.Account },
                new { Platform = true, Tags = false, Line = "@user-id=5;room-id=6 :y!y@h PRIVMSG #room :hi", User = "y",
                      Text = "hi", Host = false, Account = "y", Trust = ChatTrust.Account },
                new { Platform = true, Tags = false, Line = "@badges=subscriber/1,moderator/1 :m!m@h PRIVMSG #room :hi",
                      User = "m", Text = "hi", Host = false, Account = "m", Trust = ChatTrust.Account | ChatTrust.Moderator },
                new { Platform = true, Tags = false, Line = "@mod=1 :m!m@h PRIVMSG #room :hi", User = "m", Text = "hi",
                      Host = false, Account = "m", Trust = ChatTrust.Account | ChatTrust.Moderator },
                new { Platform = true, Tags = false, Line = "@mod=0;badges=moderatorx/1 :m!m@h PRIVMSG #room :hi", User = "m",
                      Text = "hi", Host = false, Account = "m", Trust = ChatTrust.Account },
                new { Platform = true, Tags = false, Line = "@custom-reward-id=rw :v!v@h PRIVMSG #room :晴天", User = "v",
                      Text = "点歌 晴天", Host = false, Account = "v", Trust = ChatTrust.Account | ChatTrust.Redeemed },
                new { Platform = true, Tags = false, Line = "@custom-reward-id=rw :v!v@h PRIVMSG #room :点歌 晴天", User = "v",
                      Text = "点歌 晴天", Host = false, Account = "v", Trust = ChatTrust.Account | ChatTrust.Redeemed },
                new { Platform = true, Tags = false, Line = "@custom-reward-id=zz :v!v@h PRIVMSG #room :晴天", User = "v",
                      Text = "晴天", Host = false, Account = "v", Trust = ChatTrust.Account },
                // Plain IRC: tags vouch for nothing, a nick is no account.
                new { Platform = false, Tags = false, Line = "@badges=broadcaster/1;mod=1 :room!r@h PRIVMSG #room :hi",
                      User = "room", Text = "hi", Host = false, Account = "room", Trust = ChatTrust.None },
                new { Platform = false, Tags = false, Line = "@custom-reward-id=rw :v!v@h PRIVMSG #room :晴天", User = "v",
                      Text = "晴天", Host = false, Account = "v", Trust = ChatTrust.None },
                new { Platform = false, Tags = false, Line = ":chanop!c@h PRIVMSG #room :hi", User = "chanop", Text = "hi",
                      Host = false, Account = "chanop", Trust = ChatTrust.Moderator },
                new { Platform = false, Tags = true, Line = "@account=room :other!o@h PRIVMSG #room :hi", User = "other",
                      Text = "hi", Host = true, Account = "room", Trust = ChatTrust.Account },
                new { Platform = false, Tags = true, Line = "@account=mod1 :x!x@h PRIVMSG #room :hi", User = "x",
                      Text = "hi", Host = false, Account = "mod1", Trust = ChatTrust.Account },
                new { Platform = false, Tags = false, Line = "@account=mod1 :x!x@h PRIVMSG #room :hi", User = "x",
                      Text = "hi", Host = false, Account = "x", Trust = ChatTrust.None },
                new { Platform = false, Tags = true, Line = ":x!x@h PRIVMSG #room :hi", User = "x", Text = "hi",
                      Host = false, Account = "x", Trust = ChatTrust.None },
                new { Platform = false, Tags = true, Line = "@display-name=\u202e :x!x@h PRIVMSG #room :hi", User = "x",
                      Text = "hi", Host = false, Account = "x", Trust = ChatTrust.None },
            };
            foreach (var row in table) {
                string e;
                ChatLine l = IrcClient.Interpret(IrcLine.Parse(row.Line, out e), row.Platform, row.Tags, members, options);
                string what = row.Line + (row.Platform ? " (platform)" : "") + (row.Tags ? " (account-tag)" : "");
                Check.Equal(row.User, l.User, "user of " + what);
                Check.Equal(row.Text, l.Text, "text of " + what);
                Check.Equal(row.Host, l.FromHost, "streamer of " + what);
                Check.Equal(row.Account, l.Account, "account of " + what);
                Check.Equal(row.Trust, l.Trust, "trust of " + what);
            }
            // The streamer's nick counts on plain IRC while it runs the channel.
            string err;
            members.Apply(IrcLine.Parse(":chanop!c@h MODE #room +o room", out err), "bot");
            ChatLine host = IrcClient.Interpret(IrcLine.Parse(":room!r@h PRIVMSG #room :hi", out err), false, false,
                                                members, options);
            Check.True(host.FromHost, "the streamer's nick as a channel operator");
        }

        private static void Controls()
        {
            // trust, account listed as a moderator, streamer: may clear
            var table = new[] {
                new { Trust = ChatTrust.None, Listed = true, Host = false, May = false },
                new { Trust = ChatTrust.None, Listed = false, Host = true, May = true },
                new { Trust = ChatTrust.Account, Listed = true, Host = false, May = true },
                new { Trust = ChatTrust.Account, Listed = false, Host = false, May = false },
                new { Trust = ChatTrust.Moderator, Listed = false, Host = false, May = true },
                new { Trust = ChatTrust.Redeemed, Listed = true, Host = false, May = false },
            };
            foreach (var row in table) {
                RequestRules rules = Fixtures.Open();
                rules.Commands.Moderators.Add("mod1");
                var desk = new Desk(rules);
                desk.Say(1, "ann", "点歌 晴天");
                desk.Say(2, "ann", "点歌 夜航");
                desk.Engine.Handle(new ChatMessage(3, "someone", "清空歌单", 0, row.Host, row.Listed ? "mod1" : "other",
                                                   row.Trust));
                Check.Equal(row.May ? "" : "夜航", desk.QueueTitles(),
                            "clear by " + row.Trust + (row.Listed ? ", listed" : "") + (row.Host ? ", streamer" : ""));
            }
        }

        private static void BackoffCap()
        {
            IReconnectPolicy policy = IrcClient.DefaultPolicy(7);
            var waits = Enumerable.Range(1, 60).Select(policy.DelayBefore).ToList();
            Check.True(waits.All(w => w <= TimeSpan.FromSeconds(30)), "never more than 30 s: " + waits.Max());
            Check.True(waits.Skip(10).All(w => w >= TimeSpan.FromSeconds(15)), "late waits are at least half the cap");
            Check.True(waits[0] <= TimeSpan.FromSeconds(1), "the first wait is short");
        }

        private static string Escaped(string s)
        {
            return string.Concat(s.Select(c => c < ' ' || ChatText.IsBidiControl(c) ? "\\u" + ((int)c).ToString("x4") : c.ToString()));
        }
    }
}
