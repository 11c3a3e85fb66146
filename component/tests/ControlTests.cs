// The streamer's controls ("Control:" commands) and the room's state they
// watch (notification code 3).
using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Tests
{
    public static class ControlTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("control bodies are parsed strictly", Bodies));
            cases.Add(Case("each control runs as the streamer's chat command", SameAsChat));
            cases.Add(Case("requests keep their numbers", StableIds));
            cases.Add(Case("the state: its fields, plain ASCII", StateFields));
            cases.Add(Case("the state's bounds", StateBounds));
            cases.Add(Case("the state goes out on change, coalesced, only when watched", Publishing));
            cases.Add(Case("commands against a live room", LiveCommands));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("control: " + name, a);
        }

        private static void Bodies()
        {
            var table = new[] {
                new { Body = "state", Parse = ControlCommand.Parse.Ok, Verb = "", Id = 0L },
                new { Body = "skip", Parse = ControlCommand.Parse.Ok, Verb = "Skip", Id = 0L },
                new { Body = "pause", Parse = ControlCommand.Parse.Ok, Verb = "Pause", Id = 0L },
                new { Body = "resume", Parse = ControlCommand.Parse.Ok, Verb = "Resume", Id = 0L },
                new { Body = "clear", Parse = ControlCommand.Parse.Ok, Verb = "Clear", Id = 0L },
                new { Body = "remove 7", Parse = ControlCommand.Parse.Ok, Verb = "Remove", Id = 7L },
                new { Body = "front 12", Parse = ControlCommand.Parse.Ok, Verb = "Front", Id = 12L },
                new { Body = "blockuser 3", Parse = ControlCommand.Parse.Ok, Verb = "BlockUser", Id = 3L },
                new { Body = "blocksong 999999999999999999", Parse = ControlCommand.Parse.Ok, Verb = "BlockSong",
                      Id = 999999999999999999L },
                new { Body = "", Parse = ControlCommand.Parse.UnknownVerb, Verb = "", Id = 0L },
                new { Body = "Skip", Parse = ControlCommand.Parse.UnknownVerb, Verb = "", Id = 0L },
                new { Body = "rewind", Parse = ControlCommand.Parse.UnknownVerb, Verb = "", Id = 0L },
                new { Body = " skip", Parse = ControlCommand.Parse.UnknownVerb, Verb = "", Id = 0L },
                new { Body = "skip now", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "skip ", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove ", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove 0", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove -1", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove +1", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove 1 2", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "remove  1", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "front 1.5", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "front ２", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
                new { Body = "blockuser 1000000000000000000", Parse = ControlCommand.Parse.BadArgument, Verb = "",
                      Id = 0L },
                new { Body = "blocksong 阿杰", Parse = ControlCommand.Parse.BadArgument, Verb = "", Id = 0L },
            };
            foreach (var row in table) {
                ControlCommand c;
                Check.Equal(row.Parse, ControlCommand.TryParse(row.Body, out c), "\"" + row.Body + "\"");
                if (row.Parse == ControlCommand.Parse.Ok) {
                    Check.Equal(row.Verb, c.Verb.HasValue ? c.Verb.Value.ToString() : "", "verb of " + row.Body);
                    Check.Equal(row.Id, c.Id, "number of " + row.Body);
                } else {
                    Check.True(c == null, "nothing parsed from \"" + row.Body + "\"");
                }
            }
        }

        // A desk with replies kept: 晴天 plays; 夜航 (b), 海边的风 (c), Blue Hour
        // (b, paid) wait.
        private sealed class Room
        {
            public readonly Desk Desk;
            public readonly List<string> Replies = new List<string>();

            public Room()
            {
                RequestRules rules = Fixtures.Open();
                rules.HostCommands = new List<string> { "切歌" };
                rules.Price = 1;
                Desk = new Desk(rules);
                Desk.Engine.Reply = (m, text) => Replies.Add(text);
                Desk.Say(1, "a", "点歌 晴天", 1);
                Desk.Say(2, "b", "点歌 夜航", 1);
                Desk.Say(3, "c", "点歌 海边的风", 1);
                Desk.Say(4, "b", "点歌 Blue Hour", 1);
                Desk.Engine.Advance(5);
                Desk.Log.Clear();
                Replies.Clear();
            }

            public long IdOf(string title)
            {
                if (Desk.Engine.Playing != null && Desk.Engine.Playing.Entry.Song.Title == title) {
                    return Desk.Engine.Playing.Entry.Id;
                }
                return Desk.Engine.Queue.Entries.Single(e => e.Song.Title == title).Id;
            }

            public string Outcome()
            {
                return string.Join(" | ", Desk.Log) + " || " + string.Join(" | ", Replies) + " || " +
                       (Desk.Engine.Playing == null ? "-" : Desk.Engine.Playing.Entry.Song.Title) + " || " +
                       Desk.QueueTitles() + " || paused " + Desk.Engine.Paused + " || gift b " +
                       Desk.Engine.GiftValueOf("b");
            }
        }

        private static void SameAsChat()
        {
            var table = new[] {
                new { Verb = ControlVerb.Skip, Title = "", Chat = "切歌" },
                new { Verb = ControlVerb.Pause, Title = "", Chat = "暂停点歌" },
                new { Verb = ControlVerb.Resume, Title = "", Chat = "恢复点歌" },
                new { Verb = ControlVerb.Clear, Title = "", Chat = "清空歌单" },
                new { Verb = ControlVerb.Remove, Title = "Blue Hour", Chat = "删歌 3" },
                new { Verb = ControlVerb.Front, Title = "海边的风", Chat = "顶歌 2" },
                new { Verb = ControlVerb.BlockUser, Title = "夜航", Chat = "拉黑 b" },
                new { Verb = ControlVerb.BlockSong, Title = "夜航", Chat = "禁歌 夜航" },
                new { Verb = ControlVerb.BlockSong, Title = "晴天", Chat = "禁歌 晴天" },
            };
            foreach (var row in table) {
                var byChat = new Room();
                byChat.Desk.Say(6, "主播", row.Chat, 0, true);
                var byControl = new Room();
                byControl.Desk.Engine.Advance(6);
                long id = row.Title.Length == 0 ? 0 : byControl.IdOf(row.Title);
                Check.True(byControl.Desk.Engine.Control(row.Verb, id, "主播"), row.Verb + ": acted");
                Check.True(byChat.Desk.Log.Count > 0, row.Chat + ": the chat command did something");
                Check.Equal(byChat.Outcome(), byControl.Outcome(), row.Verb + " as " + row.Chat);
                Check.Equal(byChat.Desk.Engine.Answers.Last().Text, byControl.Desk.Engine.Answers.Last().Text,
                            row.Verb + ": the same latest answer");
            }
            // Blocks are the chat's blocks: later requests are refused alike.
            var room = new Room();
            room.Desk.Engine.Control(ControlVerb.BlockUser, room.IdOf("夜航"), "主播");
            Check.Equal(RequestResult.BlockedUser, room.Desk.Say(7, "b", "点歌 长夜漫漫").Result, "the requester blocked");
        }

        private static void StableIds()
        {
            var room = new Room();
            SongRequestEngine e = room.Desk.Engine;
            long playing = e.Playing.Entry.Id;
            long[] waiting = e.Queue.Entries.Select(x => x.Id).ToArray();
            Check.True(playing > 0 && waiting.All(id => id > 0), "every request has a number");
            Check.Equal(4, waiting.Concat(new[] { playing }).Distinct().Count(), "no two alike");
            long blue = room.IdOf("Blue Hour");
            e.Control(ControlVerb.Front, blue, "主播");
            Check.Equal(blue, e.Queue.Entries[0].Id, "moved with its number");
            e.Control(ControlVerb.Remove, room.IdOf("夜航"), "主播");
            room.Desk.Say(8, "d", "点歌 长夜漫漫", 1);
            long newest = room.IdOf("长夜漫漫");
            Check.True(newest > waiting.Max(), "a new request gets a new number, never one given before");
            Check.Equal(blue + "," + room.IdOf("海边的风") + "," + newest,
                        string.Join(",", e.Queue.Entries.Select(x => x.Id)), "the others keep theirs");
            e.Control(ControlVerb.Skip, 0, "主播");
            Check.Equal(blue, e.Playing.Entry.Id, "the next song plays under its number");

            // A request that has gone: nothing happens, one log line says why.
            room.Desk.Log.Clear();
            room.Replies.Clear();
            string before = room.Desk.QueueTitles();
            Check.True(!e.Control(ControlVerb.Remove, waiting[0], "主播"), "gone: not acted on");
            Check.True(!e.Control(ControlVerb.Front, blue, "主播"), "the playing one is not waiting");
            Check.True(!e.Control(ControlVerb.BlockUser, 424242, "主播"), "never given");
            Check.Equal(before, room.Desk.QueueTitles(), "the queue unchanged");
            Check.Equal(0, room.Replies.Count, "no reply in the chat");
            Check.Equal("Command remove by 主播 (request " + waiting[0] + "): that request is no longer waiting.",
                        room.Desk.Log[0], "the log says so");
            for (int i = 0; i < 3; ++i) {
                Check.True(e.Control(ControlVerb.Skip, 0, "主播"), "skipped");
            }
            Check.True(!e.Control(ControlVerb.Skip, 0, "主播"), "nothing left to skip");
            Check.Equal("Skip by 主播: nothing is playing.", room.Desk.Log.Last(), "logged");
        }

        private static bool Ascii(string text)
        {
            return text.All(c => c >= 0x20 && c < 0x7F);
        }

        private static void StateFields()
        {
            var room = new Room();
            room.Desk.Say(6, "小鱼😀", "点歌 长夜漫漫", 1);
            room.Desk.Say(7, "x", "点歌 不存在的歌");
            string text = RoomStateText.Of(room.Desk.Engine, "1001");
            Check.True(Ascii(text), "plain ASCII: " + text);
            JObject s = JObject.Parse(text);
            Check.Equal(1, (int)s["version"], "version");
            Check.Equal("1001", (string)s["room"], "room");
            Check.Equal(true, (bool)s["running"], "running");
            Check.Equal(false, (bool)s["paused"], "paused");
            Check.Equal("晴天|林远|a|True|False|240",
                        string.Join("|", new[] { "title", "artist", "user", "paid", "freeList", "length" }
                                             .Select(k => (string)s["playing"][k])),
                        "the playing song and who asked");
            Check.Equal(room.IdOf("晴天"), (long)s["playing"]["id"], "its number");
            Check.Equal(4, (int)s["waiting"], "how many wait");
            Check.Equal("夜航/b/True,海边的风/c/True,Blue Hour/b/True,长夜漫漫/小鱼😀/True",
                        string.Join(",", s["queue"].Select(q => q["title"] + "/" + q["user"] + "/" + q["paid"])),
                        "the queue in order, names beyond the BMP intact");
            Check.Equal(string.Join(",", room.Desk.Engine.Queue.Entries.Select(e => e.Id)),
                        string.Join(",", s["queue"].Select(q => (long)q["id"])), "with their numbers");
            JToken last = s["answers"].Last;
            Check.Equal("refused", (string)last["kind"], "the latest answer: refused");
            Check.Equal("x", (string)last["user"], "to whom");
            Check.Contains("不存在的歌", (string)last["text"], "and why");
            Check.Equal("accepted", (string)s["answers"][s["answers"].Count() - 2]["kind"], "before it, accepted");

            room.Desk.Engine.Control(ControlVerb.Pause, 0, "主播");
            JObject paused = JObject.Parse(RoomStateText.Of(room.Desk.Engine, "1001"));
            Check.Equal(true, (bool)paused["paused"], "paused shows");
            Check.Equal("command", (string)paused["answers"].Last["kind"], "the command's answer");

            JObject idle = JObject.Parse(RoomStateText.NotRunning());
            Check.Equal("False|0|0|True", (string)idle["running"] + "|" + (int)idle["waiting"] + "|" +
                                              idle["queue"].Count() + "|" + (idle["playing"].Type == JTokenType.Null),
                        "no room: nothing runs, nothing waits");
        }

        private static void StateBounds()
        {
            // The worst a room can make: 1,005 waiting requests whose titles,
            // artists and names are as long as they may be, in characters
            // that each take an escape.
            string longTitle = new string('歌', 300);
            string artist = new string('人', 300);
            var songs = new List<Song>();
            for (int i = 0; i < 1006; ++i) {
                songs.Add(new Song(i + longTitle, artist, 100, null));
            }
            var engine = new SongRequestEngine(Fixtures.Open(), new SongCatalogue(songs), l => { });
            // A library's tags may hold titles longer than any request.
            for (int i = 0; i < 1006; ++i) {
                engine.Queue.Add(new QueueEntry(songs[i], new string('名', 49) + (i % 10), true, i), false);
            }
            engine.Advance(1);
            // Answers longer than kept: blocking a song answers with its title.
            for (int i = 0; i < 10; ++i) {
                Check.True(engine.Control(ControlVerb.BlockSong, engine.Queue.Entries[i].Id, new string('主', 60)),
                           "blocked");
            }
            string text = RoomStateText.Of(engine, new string('r', 500));
            JObject s = JObject.Parse(text);
            Check.Equal(1005, (int)s["waiting"], "all waiting are counted");
            Check.Equal(RoomStateText.MaxQueue, s["queue"].Count(), "at most 1,000 listed");
            Check.Equal(engine.Queue.Entries[999].Id, (long)s["queue"].Last["id"], "the first 1,000, in order");
            Check.True(s["queue"].All(q => ((string)q["title"]).Length <= RoomStateText.MaxTitle &&
                                           ((string)q["artist"]).Length <= RoomStateText.MaxTitle &&
                                           ((string)q["user"]).Length <= RoomStateText.MaxUser),
                       "texts cut");
            Check.Equal(SongRequestEngine.AnswersKept, s["answers"].Count(), "at most 8 answers");
            Check.True(s["answers"].All(a => ((string)a["text"]).Length <= RoomStateText.MaxAnswer &&
                                             ((string)a["user"]).Length <= RoomStateText.MaxUser),
                       "answers cut");
            Check.True(((string)s["room"]).Length <= RoomStateText.MaxRoom, "room cut");
            int bytes = Encoding.ASCII.GetByteCount(text);
            Console.WriteLine("  worst-case state: " + bytes + " bytes");
            Check.True(Ascii(text) && bytes < RoomStateText.MaxBytes, "under the plug-in's bound: " + bytes);
        }

        private static void Publishing()
        {
            var room = new Room();
            var sent = new List<string>();
            bool watched = false;
            var p = new StatePublisher("r", t => {
                sent.Add(t);
                return true;
            }, () => watched);
            long blue = room.IdOf("Blue Hour");
            Check.True(p.Offer(room.Desk.Engine, true), "a round");
            Check.Equal(0, sent.Count, "nobody watches: nothing sent");
            Check.True(p.Knows(blue, false) && p.Playing, "but the numbers are known");
            Check.True(!p.Knows(room.IdOf("晴天"), false) && p.Knows(room.IdOf("晴天"), true), "playing, not waiting");

            watched = true;
            p.Resend();
            p.Offer(room.Desk.Engine, false);
            Check.Equal(1, sent.Count, "a new watcher gets the state at once");
            room.Desk.Say(10, "d", "点歌 长夜漫漫", 1);
            p.Offer(room.Desk.Engine, true);
            room.Desk.Engine.Control(ControlVerb.Remove, blue, "主播");
            p.Offer(room.Desk.Engine, true);
            Check.Equal(1, sent.Count, "changes within the interval wait");
            Check.True(p.Knows(blue, false), "and so do the numbers");
            System.Threading.Thread.Sleep(StatePublisher.MinInterval + TimeSpan.FromMilliseconds(20));
            p.Offer(room.Desk.Engine, false);
            Check.Equal(2, sent.Count, "the last change goes out after the interval");
            JObject last = JObject.Parse(sent.Last());
            Check.Equal("夜航,海边的风,长夜漫漫", string.Join(",", last["queue"].Select(q => (string)q["title"])),
                        "with both changes");
            Check.True(!p.Knows(blue, false), "the removed one is no longer known");
            System.Threading.Thread.Sleep(StatePublisher.MinInterval + TimeSpan.FromMilliseconds(20));
            p.Offer(room.Desk.Engine, true);
            Check.Equal(2, sent.Count, "an unchanged state is not sent again");
            p.Resend();
            p.Offer(room.Desk.Engine, false);
            Check.Equal(3, sent.Count, "unless asked for");
            var refusing = new StatePublisher("r", t => false, () => true);
            Check.True(!refusing.Offer(room.Desk.Engine, true), "a refused send ends the rounds");
        }

        private static void LiveCommands()
        {
            RoomControl control = RoomControl.Current;
            Check.Equal(RoomControl.NoRoom, control.Run("skip", null), "no room: skip");
            Check.Equal(RoomControl.NoRoom, control.Run("remove 3", null), "no room: remove");
            Check.Equal(RoomControl.UnknownVerb, control.Run("rewind", null), "an unknown verb");
            Check.Equal(RoomControl.BadArgument, control.Run("remove x", null), "bad argument before the room");
            using (var room = new LiveRoom("4242", new Dictionary<string, object> {
                       { "ingest_enabled", true }, { "ingest_port", 0 }, { "ingest_token", new string('t', 32) } })) {
                RoomRunner runner = room.Runner;
                Check.Equal(RoomControl.NothingPlaying, control.Run("skip", runner), "nothing plays yet");
                Check.Equal(RoomControl.UnknownRequest, control.Run("remove 1", runner), "nothing waits yet");
                foreach (string title in new[] { "晴天", "夜航", "海边的风" }) {
                    runner.Worker.Post(new ChatLine("阿杰", "点歌 " + title, 0, false), null);
                }
                Eventually.Until(() => room.Queue() == "夜航,海边的风" && runner.States.Knows(3, false),
                                 "two wait, the third is known");
                Check.Equal(RoomControl.Done, control.Run("front 3", runner), "front");
                Eventually.Until(() => room.Queue() == "海边的风,夜航", "moved");
                Check.Equal(1, room.Logged("Command move to the front by 主播 (2): 《海边的风》移到了第 1 位."),
                            "logged as the chat command: " + room.LogText());
                Check.Equal(RoomControl.UnknownRequest, control.Run("remove 99", runner), "an unknown number");
                Check.Equal(RoomControl.UnknownRequest, control.Run("remove 1", runner), "the playing one doesn't wait");
                Check.Equal(RoomControl.BadArgument, control.Run("remove 1 1", runner), "bad argument");
                Check.Equal(RoomControl.Done, control.Run("skip", runner), "skip");
                Eventually.Until(() => room.Logged("Skipped by the streamer: 晴天") == 1, "skipped: " + room.LogText());
                Eventually.Until(() => room.Line().Contains("主播切歌"), "the line says so");
                Check.Equal(RoomControl.Done, control.Run("pause", runner), "pause");
                Eventually.Until(() => room.Engine(e => e.Paused), "paused");
                Check.Equal(1, room.Logged("Command pause requests by 主播: 点歌已暂停."), "logged");
            }
        }
    }
}
