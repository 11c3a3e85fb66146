// The queue rules of the song-request desk, one setting at a time.
using System;
using System.Collections.Generic;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class EngineTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("first request plays at once, later ones queue", PlaysAndQueues));
            cases.Add(Case("songs follow each other at their end", FollowsOn));
            cases.Add(Case("what is refused before the rules", BasicRefusals));
            cases.Add(Case("per-viewer cooldown", ViewerCooldown));
            cases.Add(Case("per-song cooldown", SongCooldown));
            cases.Add(Case("no cooldown", NoCooldown));
            cases.Add(Case("waiting songs per viewer", WaitingLimit));
            cases.Add(Case("length limit", LengthLimit));
            cases.Add(Case("price in gifts", Price));
            cases.Add(Case("free list requests are free", FreeListFree));
            cases.Add(Case("paid requests go ahead of free ones", PaidFirst));
            cases.Add(Case("free list fills silence and gives way", IdleFreeList));
            cases.Add(Case("streamer's skip command", HostSkip));
            cases.Add(Case("viewer's skip command", ViewerSkip));
            cases.Add(Case("streamer passes the limits", HostPasses));
            cases.Add(Case("the line and its switches", Line));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("engine: " + name, a);
        }

        private static void PlaysAndQueues()
        {
            var d = new Desk(Fixtures.Open());
            RequestOutcome a = d.Say(1, "小鱼", "点歌 晴天");
            Check.True(a.Accepted, "first request accepted");
            Check.Equal(0, a.Position, "first request plays at once");
            Check.Equal("晴天", d.PlayingTitle(1), "playing");
            RequestOutcome b = d.Say(2, "阿杰", "点歌夜航");
            Check.Equal(1, b.Position, "second request is next");
            RequestOutcome c = d.Say(3, "老王", "点歌：海边的风");
            Check.Equal(2, c.Position, "third request after it");
            Check.Equal("夜航,海边的风", d.QueueTitles(), "queue in arrival order");
            Check.Equal(null, d.Say(4, "路人", "主播好"), "an ordinary line is no request");
            Check.Equal(2, d.Engine.Queue.Count, "an ordinary line changes nothing");
        }

        private static void FollowsOn()
        {
            var d = new Desk(Fixtures.Open());
            d.Say(10, "a", "点歌 晴天");   // 10 .. 250
            d.Say(11, "b", "点歌 夜航");   // 250 .. 450
            d.Say(12, "c", "点歌 Blue Hour");  // 450 .. 600
            // One large step past two song ends: each song starts at the end
            // of the one before, not when the clock was looked at.
            Check.Equal("Blue Hour", d.PlayingTitle(500), "third song plays at 500");
            Check.Equal(450.0, d.Engine.Playing.StartedAt, "third song started when the second ended");
            Check.Equal(null, d.PlayingTitle(600), "nothing plays after the last song");
            Check.Contains("Finished Blue Hour - Nova", string.Join("\n", d.Log), "log of the finished song");
        }

        private static void BasicRefusals()
        {
            var d = new Desk(Fixtures.Open());
            Check.Equal(RequestResult.NoTitle, d.Say(1, "a", "点歌").Result, "request without a title");
            Check.Equal(RequestResult.UnknownSong, d.Say(2, "a", "点歌 不存在").Result, "unknown song");
            d.Say(3, "a", "点歌 晴天");
            Check.Equal(RequestResult.AlreadyListed, d.Say(4, "b", "点歌 晴天").Result, "the playing song");
            d.Say(5, "b", "点歌 夜航");
            Check.Equal(RequestResult.AlreadyListed, d.Say(6, "c", "点歌 《夜航》").Result, "a queued song");
            Check.Equal(1, d.Engine.Queue.Count, "refusals queue nothing");
        }

        private static void ViewerCooldown()
        {
            RequestRules r = Fixtures.Open();
            r.Cooldown = CooldownMode.PerViewer;
            r.CooldownSeconds = 60;
            var d = new Desk(r);
            d.Say(0, "a", "点歌 晴天");
            RequestOutcome early = d.Say(25.5, "a", "点歌 夜航");
            Check.Equal(RequestResult.CoolingDown, early.Result, "same viewer within the cooldown");
            Check.Equal(35, early.SecondsLeft, "seconds left, rounded up");
            Check.True(d.Say(26, "b", "点歌 夜航").Accepted, "another viewer is not held back");
            Check.True(d.Say(60, "a", "点歌 海边的风").Accepted, "the same viewer once the cooldown is over");
            // A refused request does not restart the cooldown.
            RequestOutcome again = d.Say(100, "a", "点歌 Blue Hour");
            Check.Equal(20, again.SecondsLeft, "cooldown counts from the last accepted request");
        }

        private static void SongCooldown()
        {
            RequestRules r = Fixtures.Open();
            r.Cooldown = CooldownMode.PerSong;
            r.CooldownSeconds = 300;
            var d = new Desk(r);
            d.Say(0, "a", "点歌 Blue Hour");  // plays 0 .. 150
            d.PlayingTitle(151);
            RequestOutcome early = d.Say(200, "b", "点歌 Blue Hour");
            Check.Equal(RequestResult.CoolingDown, early.Result, "the same song again within the cooldown");
            Check.Equal(100, early.SecondsLeft, "seconds left for the song");
            Check.True(d.Say(201, "a", "点歌 夜航").Accepted, "the same viewer with another song");
            Check.True(d.Say(300, "c", "点歌 Blue Hour").Accepted, "the song once its cooldown is over");
        }

        private static void NoCooldown()
        {
            var d = new Desk(Fixtures.Open());
            d.Say(0, "a", "点歌 晴天");
            Check.True(d.Say(1, "a", "点歌 夜航").Accepted, "cold_mode 0: no waiting");
        }

        private static void WaitingLimit()
        {
            RequestRules r = Fixtures.Open();
            r.WaitingPerViewer = 1;
            var d = new Desk(r);
            Check.True(d.Say(0, "a", "点歌 晴天").Accepted, "the playing song does not count");
            Check.True(d.Say(1, "a", "点歌 夜航").Accepted, "one song waiting");
            Check.Equal(RequestResult.WaitingLimit, d.Say(2, "a", "点歌 海边的风").Result, "a second waiting song");
            Check.True(d.Say(3, "b", "点歌 海边的风").Accepted, "the limit is per viewer");
            d.PlayingTitle(241);  // 夜航 plays now: a has nothing waiting
            Check.True(d.Say(242, "a", "点歌 Blue Hour").Accepted, "a place again once their song plays");
        }

        private static void LengthLimit()
        {
            RequestRules r = Fixtures.Open();
            r.MaxLengthSeconds = 6 * 60;
            var d = new Desk(r);
            RequestOutcome o = d.Say(0, "a", "点歌 长夜漫漫");
            Check.Equal(RequestResult.TooLong, o.Result, "500 s against 6 minutes");
            Check.Contains("超过 6 分钟", DisplayText.Outcome(o, r), "the line names the limit");
            Check.True(d.Say(1, "a", "点歌 晴天").Accepted, "240 s passes");
            r.MaxLengthSeconds = 0;
            Check.True(d.Say(2, "b", "点歌 长夜漫漫").Accepted, "no limit");
        }

        private static void Price()
        {
            RequestRules r = Fixtures.Open();
            r.Price = 5;
            var d = new Desk(r);
            RequestOutcome poor = d.Say(0, "a", "点歌 晴天", 2);
            Check.Equal(RequestResult.NeedsGift, poor.Result, "2 of 5");
            Check.Equal(2, poor.Balance, "the gift with the request counts");
            Check.Contains("还差 3", DisplayText.Outcome(poor, r), "the line says what is missing");
            Check.Equal(2, d.Engine.GiftValueOf("a"), "a refusal spends nothing");
            d.Say(1, "a", "谢谢主播", 4);
            RequestOutcome paid = d.Say(2, "a", "点歌 晴天");
            Check.True(paid.Accepted && paid.Paid, "6 of 5: paid request");
            Check.Equal(1, d.Engine.GiftValueOf("a"), "the price is spent, the rest kept");
            Check.Equal(RequestResult.NeedsGift, d.Say(3, "a", "点歌 夜航").Result, "the rest is not enough");
            Check.Equal(RequestResult.NeedsGift, d.Say(4, "b", "点歌 夜航").Result, "gifts are per viewer");
        }

        private static void FreeListFree()
        {
            RequestRules r = Fixtures.Open();
            r.Price = 5;
            r.UseFreeList = true;
            r.FreeList = new List<string> { "夜航" };
            var d = new Desk(r);
            RequestOutcome free = d.Say(0, "a", "点歌 夜航");
            Check.True(free.Accepted && !free.Paid, "a free-list song costs nothing");
            Check.Equal(RequestResult.NeedsGift, d.Say(1, "b", "点歌 晴天").Result, "other songs cost the price");
            r.UseFreeList = false;
            var d2 = new Desk(r);
            Check.Equal(RequestResult.NeedsGift, d2.Say(0, "a", "点歌 夜航").Result, "use_free_list off");
        }

        private static void PaidFirst()
        {
            foreach (bool paidBeforeFree in new[] { true, false }) {
                RequestRules r = Fixtures.Open();
                r.Price = 1;
                r.UseFreeList = true;
                r.FreeList = new List<string> { "晴天", "夜航", "海边的风" };
                r.PaidBeforeFree = paidBeforeFree;
                var d = new Desk(r);
                d.Say(0, "a", "点歌 晴天");       // plays
                d.Say(1, "b", "点歌 夜航");       // free, waits
                d.Say(2, "c", "点歌 海边的风");   // free, waits
                RequestOutcome p = d.Say(3, "d", "点歌 Blue Hour", 1);  // paid
                RequestOutcome q = d.Say(4, "e", "点歌 长夜漫漫", 1);   // paid
                if (paidBeforeFree) {
                    Check.Equal("Blue Hour,长夜漫漫,夜航,海边的风", d.QueueTitles(), "free_cut on");
                    Check.Equal(1, p.Position, "first paid request is next");
                    Check.Equal(2, q.Position, "paid requests keep their own order");
                } else {
                    Check.Equal("夜航,海边的风,Blue Hour,长夜漫漫", d.QueueTitles(), "free_cut off");
                    Check.Equal(3, p.Position, "arrival order");
                }
                Check.Equal("晴天", d.PlayingTitle(5), "the playing song is never cut by a request");
            }
        }

        private static void IdleFreeList()
        {
            RequestRules r = Fixtures.Open();
            r.FreeList = new List<string> { "不在曲库", "海边的风", "Blue Hour" };
            r.PlayFreeListWhenIdle = true;
            r.PaidBeforeFree = true;
            var d = new Desk(r);
            Check.Equal("海边的风", d.PlayingTitle(0), "silence is filled from the free list, unknown titles skipped");
            Check.True(d.Engine.Playing.FromFreeList, "marked as from the free list");
            Check.Equal("Blue Hour", d.PlayingTitle(181), "the free list goes on in order");
            RequestOutcome o = d.Say(200, "a", "点歌 晴天");
            Check.Equal(0, o.Position, "free_cut on: the request cuts the free-list song");
            Check.Equal("晴天", d.PlayingTitle(200), "the request plays");
            Check.Equal("海边的风", d.PlayingTitle(440), "after it, the free list again, wrapping round");

            r.PaidBeforeFree = false;
            var d2 = new Desk(r);
            d2.PlayingTitle(0);
            Check.Equal(1, d2.Say(10, "a", "点歌 晴天").Position, "free_cut off: the request waits");
            Check.Equal("晴天", d2.PlayingTitle(180), "and plays when the free-list song ends");

            r.PlayFreeListWhenIdle = false;
            Check.Equal(null, new Desk(r).PlayingTitle(0), "free_play_mode 0: silence");
        }

        private static void HostSkip()
        {
            RequestRules r = Fixtures.Open();
            r.HostCommands = RequestRules.SplitCommands("切歌|下一首");
            var d = new Desk(r);
            d.Say(0, "a", "点歌 晴天");
            d.Say(1, "b", "点歌 夜航");
            d.Say(5, "a", "切歌");
            Check.Equal("晴天", d.PlayingTitle(5), "a viewer cannot use the streamer's command");
            d.Say(6, "主播", " 下一首 ", 0, true);
            Check.Equal("夜航", d.PlayingTitle(6), "the streamer skips");
            Check.Equal(6.0, d.Engine.Playing.StartedAt, "the next song starts at the skip");
            Check.Contains("主播切歌", d.Engine.Line(), "the skip is on the line");
            r.HostCommands = RequestRules.SplitCommands("@@@");
            var d2 = new Desk(r);
            d2.Say(0, "a", "点歌 晴天");
            d2.Say(1, "主播", "切歌", 0, true);
            Check.Equal("晴天", d2.PlayingTitle(1), "@@@: no command");
        }

        private static void ViewerSkip()
        {
            RequestRules r = Fixtures.Open();
            r.ViewerCommands = RequestRules.SplitCommands("不想听");
            var d = new Desk(r);
            d.Say(0, "a", "点歌 晴天");
            d.Say(1, "b", "点歌 夜航");
            d.Say(2, "b", "不想听");
            Check.Equal("晴天", d.PlayingTitle(2), "only the requester may skip");
            d.Say(3, "a", "不想听");
            Check.Equal("夜航", d.PlayingTitle(3), "the requester skips their song");
        }

        private static void HostPasses()
        {
            RequestRules r = Fixtures.Open();
            r.Price = 10;
            r.MaxLengthSeconds = 60;
            r.Cooldown = CooldownMode.PerViewer;
            r.CooldownSeconds = 600;
            r.WaitingPerViewer = 1;
            var d = new Desk(r);
            Check.True(d.Say(0, "主播", "点歌 长夜漫漫", 0, true).Accepted, "price and length");
            Check.True(d.Say(1, "主播", "点歌 晴天", 0, true).Accepted, "cooldown");
            Check.True(d.Say(2, "主播", "点歌 夜航", 0, true).Accepted, "waiting limit");
            Check.Equal(RequestResult.AlreadyListed, d.Say(3, "主播", "点歌 夜航", 0, true).Result,
                        "but not a song already listed");
        }

        private static void Line()
        {
            RequestRules r = Fixtures.Open();
            var d = new Desk(r);
            Check.Equal(DisplayText.IdleHint, d.Engine.Line(), "idle: how to request");
            d.Say(0, "小鱼", "点歌 晴天");
            d.Say(1, "阿杰", "点歌 夜航");
            d.Engine.Advance(12);
            string line = d.Engine.Line();
            Check.Contains("【正在播放】《晴天》· 小鱼点播", line, "playing_info");
            Check.Contains("～第二句～", line, "lyrics: the line sung 12 s in");
            Check.Contains("【下一首】《夜航》　", line, "next_info: one song waiting");
            Check.Contains("√ 阿杰 点歌《夜航》，排第 1 位", line, "order_info");
            d.Engine.Advance(1 + SongRequestEngine.NoticeSeconds);
            Check.NotContains("√", d.Engine.Line(), "the request's answer goes after a while");
            d.Say(31, "老王", "点歌 海边的风");
            Check.Contains("【下一首】《夜航》 等 2 首", d.Engine.Line(), "next_info: more waiting");

            r.ShowPlaying = r.ShowLyrics = r.ShowNext = r.ShowOrder = false;
            Check.Equal("", d.Engine.Line(), "all switches off: an empty line");
            r.ShowLyrics = true;
            Check.Equal("～第二句～", d.Engine.Line(), "lyrics alone");
        }
    }
}
