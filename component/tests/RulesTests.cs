// How settings and viewer-typed text are read.
using System;
using System.Collections.Generic;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class RulesTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("catalogue finds what viewers type", FindsSongs));
            cases.Add(Case("free list separators", SplitsFreeList));
            cases.Add(Case("command lists and @@@", SplitsCommands));
            cases.Add(Case("settings become rules", ReadsSettings));
            cases.Add(Case("free songs by price and free list", FreeSongs));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("rules: " + name, a);
        }

        private static void FindsSongs()
        {
            SongCatalogue c = Fixtures.Catalogue();
            var table = new[] {
                new[] { "晴天", "晴天" },
                new[] { " 晴天　", "晴天" },
                new[] { "《晴天》", "晴天" },
                new[] { "晴天 林远", "晴天" },
                new[] { "晴天-林远", "晴天" },
                new[] { "blue   hour", "Blue Hour" },
                new[] { "BLUE HOUR nova", "Blue Hour" },
                new[] { "晴天 阿岚", null },  // the wrong artist
                new[] { "晴", null },
                new[] { "", null },
                new[] { "不存在的歌", null },
            };
            foreach (string[] row in table) {
                Song s = c.Find(row[0]);
                Check.Equal(row[1], s == null ? null : s.Title, "Find(\"" + row[0] + "\")");
            }
        }

        private static void SplitsFreeList()
        {
            var table = new[] {
                new[] { "", "" },
                new[] { "晴天", "晴天" },
                new[] { "晴天|夜航", "晴天/夜航" },
                new[] { "晴天，夜航、 海边的风 ;Blue Hour", "晴天/夜航/海边的风/Blue Hour" },
                new[] { "晴天\r\n夜航\n\n", "晴天/夜航" },
                new[] { " | ,", "" },
            };
            foreach (string[] row in table) {
                Check.Equal(row[1], string.Join("/", RequestRules.SplitList(row[0])), "SplitList(\"" + row[0] + "\")");
            }
        }

        private static void SplitsCommands()
        {
            var table = new[] {
                new[] { "@@@", "" },
                new[] { "", "" },
                new[] { "切歌", "切歌" },
                new[] { "切歌|下一首", "切歌/下一首" },
                new[] { "@@@|切歌", "切歌" },
            };
            foreach (string[] row in table) {
                Check.Equal(row[1], string.Join("/", RequestRules.SplitCommands(row[0])),
                            "SplitCommands(\"" + row[0] + "\")");
            }
        }

        private static void ReadsSettings()
        {
            // The defaults the plug-in sends for a source with no keys.
            RequestRules d = RequestRules.FromSettings(new ComponentSettings());
            Check.Equal(CooldownMode.PerViewer, d.Cooldown, "default cold_mode");
            Check.Equal(60, d.CooldownSeconds, "default cold_second");
            Check.Equal(1, d.Price, "default order_price");
            Check.Equal(360, d.MaxLengthSeconds, "default music_length of 6 minutes");
            Check.Equal(1, d.WaitingPerViewer, "default limit_mode");
            Check.True(d.UseFreeList && d.PaidBeforeFree && d.PlayFreeListWhenIdle, "default free-list switches");
            Check.True(d.ShowPlaying && d.ShowNext && d.ShowOrder && d.ShowLyrics, "default display switches");
            Check.Equal(0, d.HostCommands.Count, "default host_method @@@");
            Check.Equal(0, d.ViewerCommands.Count, "default user_method @@@");

            var s = new ComponentSettings {
                ColdMode = 2, ColdSecond = -5, OrderPrice = -1, IsMusicLength = 0, MusicLength = 3,
                LimitMode = -2, FreeCut = 0, FreePlayMode = 0, UseFreeList = 0, PlayingInfo = 0, Lyrics = 0,
                NextInfo = 0, OrderInfo = 0, HostMethod = "切歌|下一首", UserMethod = "不想听", FreeList = "晴天|夜航",
            };
            RequestRules r = RequestRules.FromSettings(s);
            Check.Equal(CooldownMode.PerSong, r.Cooldown, "cold_mode 2");
            Check.Equal(0, r.CooldownSeconds, "negative cold_second");
            Check.Equal(0, r.Price, "negative order_price");
            Check.Equal(0, r.MaxLengthSeconds, "is_music_length 0 lifts the limit");
            Check.Equal(0, r.WaitingPerViewer, "negative limit_mode");
            Check.True(!r.UseFreeList && !r.PaidBeforeFree && !r.PlayFreeListWhenIdle, "free-list switches off");
            Check.True(!r.ShowPlaying && !r.ShowNext && !r.ShowOrder && !r.ShowLyrics, "display switches off");
            Check.Equal("切歌/下一首", string.Join("/", r.HostCommands), "host_method");
            Check.Equal("不想听", string.Join("/", r.ViewerCommands), "user_method");
            Check.Equal("晴天/夜航", string.Join("/", r.FreeList), "free_list");

            var table = new[] { new[] { 0, 0 }, new[] { 1, 1 }, new[] { 2, 2 }, new[] { 3, 0 }, new[] { -1, 0 } };
            foreach (int[] row in table) {
                Check.Equal((CooldownMode)row[1], RequestRules.FromSettings(new ComponentSettings { ColdMode = row[0] })
                                                      .Cooldown, "cold_mode " + row[0]);
            }
            Check.Equal(0, RequestRules.FromSettings(new ComponentSettings { MusicLength = 0 }).MaxLengthSeconds,
                        "music_length 0 means no limit");
        }

        private static void FreeSongs()
        {
            SongCatalogue c = Fixtures.Catalogue();
            Song sunny = c.Find("晴天");
            Song night = c.Find("夜航");
            var r = new RequestRules { Price = 3, UseFreeList = true, FreeList = new List<string> { " 晴天 " } };
            Check.True(r.IsFree(sunny), "a song on the free list is free");
            Check.True(!r.IsFree(night), "a song off the free list costs the price");
            r.UseFreeList = false;
            Check.True(!r.IsFree(sunny), "use_free_list off: the free list costs too");
            r.Price = 0;
            Check.True(r.IsFree(night), "price 0: every song is free");
        }
    }
}
