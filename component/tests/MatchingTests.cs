// How a request's words find a song: the normalised key, and the matcher's
// answers (exact, title and artist either way round, the best of several,
// the closest title for a near miss).
using System;
using System.Collections.Generic;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class MatchingTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("the normalised key", Keys));
            cases.Add(Case("requests find their song", Finds));
            cases.Add(Case("several matches: the best, and how many", Several));
            cases.Add(Case("a near miss: did you mean", NearMiss));
            cases.Add(Case("the line says which was picked or meant", Texts));
            cases.Add(Case("free list titles compare the same way", FreeList));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("matching: " + name, a);
        }

        private static void Keys()
        {
            var table = new[] {
                new[] { "晴天", "晴天" },
                new[] { "  《晴天》 ", "晴天" },
                new[] { "「晴天」『林远』〈x〉", "晴天林远x" },
                new[] { "Blue Hour", "bluehour" },
                new[] { "Ｂｌｕｅ　Ｈｏｕｒ", "bluehour" },  // full-width letters and space
                new[] { "BLUE-HOUR!!", "bluehour" },
                new[] { "ｂｌｕｅ．ｈｏｕｒ（Ｌｉｖｅ）", "bluehourlive" },
                new[] { "１２３", "123" },
                new[] { "ｶﾀｶﾅ", "カタカナ" },  // half-width katakana made full
                new[] { "Ève", "eve" },
                new[] { "Beyoncé Señorita Motörhead", "beyoncesenoritamotorhead" },
                new[] { "Ærø", "ærø" },  // no accent to drop
                new[] { "晴天 - 林远", "晴天林远" },
                new[] { "“晴天”，林远。", "晴天林远" },
                new[] { "\t晴\u3000天\n", "晴天" },
                new[] { "!!!", "!!!" },  // nothing but punctuation: kept as written
                new[] { "   ", "" },
                new[] { "", "" },
            };
            foreach (string[] row in table) {
                Check.Equal(row[1], SongKey.Of(row[0]), "SongKey.Of(\"" + row[0] + "\")");
            }
        }

        private static SongMatcher Songs()
        {
            return new SongMatcher(new[] {
                new Song("晴天", "林远", 200, null),
                new Song("Blue Hour", "Nova", 150, null),
                new Song("夜航", "阿岚", 210, null),
                new Song("海边的风", "林远", 180, null),
                new Song("!!!", "", 100, null),
            });
        }

        private static void Finds()
        {
            SongMatcher m = Songs();
            var table = new[] {
                new[] { "晴天", "晴天" },
                new[] { "《晴天》", "晴天" },
                new[] { "晴天 林远", "晴天" },
                new[] { "林远 晴天", "晴天" },
                new[] { "林远-晴天", "晴天" },
                new[] { "晴天林远", "晴天" },
                new[] { "ＢＬＵＥ　ＨＯＵＲ", "Blue Hour" },
                new[] { "bluehour", "Blue Hour" },
                new[] { "nova blue hour", "Blue Hour" },
                new[] { "Blue Hour (Nova)", "Blue Hour" },
                new[] { "!!!", "!!!" },
                new[] { "晴天 阿岚", null },  // another artist's song by that name is not there
                new[] { "晴", null },
                new[] { "林远", null },  // an artist alone names no song
                new[] { "", null },
            };
            foreach (string[] row in table) {
                Song s = m.Find(row[0]).Song;
                Check.Equal(row[1], s == null ? null : s.Title, "Find(\"" + row[0] + "\")");
            }
        }

        private static void Several()
        {
            var m = new SongMatcher(new[] {
                new Song("晴天", "", 200, null),
                new Song("晴天", "林远", 200, null),
                new Song("晴天", "阿岚", 200, null),
                new Song("Sunny", "A", 200, null),
                new Song("SUNNY", "B", 200, null),
            });
            SongMatch any = m.Find("晴天");
            Check.Equal("林远", any.Song.Artist, "the first one with an artist");
            Check.Equal(2, any.Others, "two others");
            SongMatch named = m.Find("晴天 阿岚");
            Check.Equal("阿岚", named.Song.Artist, "the artist decides");
            Check.Equal(0, named.Others, "only one by that artist");
            Check.Equal("B", m.Find("SUNNY").Song.Artist, "written as typed wins");
            Check.Equal("A", m.Find("Sunny").Song.Artist, "written as typed wins, the other way");
            Check.Equal(1, m.Find("sunny").Others, "one other");
        }

        private static void NearMiss()
        {
            SongMatcher m = Songs();
            var table = new[] {
                new[] { "晴添", "晴天" },  // one character wrong
                new[] { "Blue Huor", "Blue Hour" },
                new[] { "blu hour", "Blue Hour" },
                new[] { "晴天 阿岚", "晴天" },  // the right title, a wrong artist
                new[] { "海边的", "海边的风" },
                new[] { "夜行 阿岚", "夜航" },  // a typo in the title, with the artist
                new[] { "阿岚 夜行", "夜航" },
                new[] { "nova blue huor", "Blue Hour" },
                new[] { "完全不同的歌", null },
                new[] { "xyz", null },
            };
            foreach (string[] row in table) {
                SongMatch r = m.Find(row[0]);
                Check.True(r.Song == null, "no match for \"" + row[0] + "\"");
                Check.Equal(row[1], r.Suggestion == null ? null : r.Suggestion.Title,
                            "suggestion for \"" + row[0] + "\"");
            }
        }

        private static void FreeList()
        {
            RequestRules r = Fixtures.Open();
            r.UseFreeList = true;
            r.FreeList = RequestRules.SplitList("Ｂｌｕｅ　Ｈｏｕｒ|《晴天》|海边-的风");
            var table = new[] {
                new object[] { "Blue Hour", true },
                new object[] { "晴天", true },
                new object[] { "海边的风", true },
                new object[] { "夜航", false },
                new object[] { "Blue", false },
            };
            foreach (object[] row in table) {
                Check.Equal((bool)row[1], r.InFreeList(new Song((string)row[0], "", 100, null)),
                            "InFreeList(" + row[0] + ")");
            }
        }

        private static void Texts()
        {
            var catalogue = new SongCatalogue(new[] {
                new Song("晴天", "林远", 200, null),
                new Song("晴天", "阿岚", 200, null),
                new Song("夜航", "阿岚", 200, null),
            });
            var log = new List<string>();
            var engine = new SongRequestEngine(Fixtures.Open(), catalogue, log.Add);
            RequestOutcome picked = engine.Handle(new ChatMessage(0, "小鱼", "点歌 晴天", 0, false));
            Check.Equal(1, picked.Others, "one other 晴天");
            Check.Contains("同名 2 首，选了林远的", engine.Line(), "the line says which was picked");
            Check.Contains("(the best of 2 songs by that name)", string.Join("\n", log), "the log says so");
            RequestOutcome missed = engine.Handle(new ChatMessage(1, "阿杰", "点歌 夜行", 0, false));
            Check.Equal(RequestResult.UnknownSong, missed.Result, "a near miss is no match");
            Check.Contains("曲库里没有《夜行》，是要点《夜航》吗？", engine.Line(), "did you mean");
            Check.Contains("the closest is 夜航 - 阿岚.", string.Join("\n", log), "the log names the closest");
        }
    }
}
