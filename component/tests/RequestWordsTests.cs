// How a viewer's words reach a song of a real collection: plain names of
// decorated titles, traditional and simplified characters, pinyin and
// initials, artist-only requests, near misses ranked by closeness, and the
// old Chinese code pages and file names the tags come from.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class RequestWordsTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("decorations are set aside for the plain name", Decorations));
            cases.Add(Case("artist fields name each artist", Artists));
            cases.Add(Case("traditional characters and pinyin", ChineseForms));
            cases.Add(Case("a collection's requests: picks, suggestions, artists", Collection));
            cases.Add(Case("no request starts another song", NeverAnother));
            cases.Add(Case("the answer to an artist or a library still loading", Answers));
            cases.Add(Case("Chinese code pages in Latin-1 tags, and real Latin-1 kept", LegacyTags));
            cases.Add(Case("names of untagged files", FileNames));
            cases.Add(Case("no player: the line and the views say nothing plays, and why", NoPlayer));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("matching: " + name, a);
        }

        private static void Decorations()
        {
            var table = new[] {
                new[] { "Yesterday - Remastered 2009", "Yesterday", "" },
                new[] { "Hotel California - 2013 Remaster", "Hotel California", "" },
                new[] { "Despacito (feat. Daddy Yankee)", "Despacito", "Daddy Yankee" },
                new[] { "Stay ft. Justin Bieber", "Stay", "Justin Bieber" },
                new[] { "Señorita [with Camila Cabello]", "Señorita", "Camila Cabello" },
                new[] { "后会无期 (Live)", "后会无期", "" },
                new[] { "大鱼 (电影《大鱼海棠》印象曲)", "大鱼", "" },
                new[] { "孤勇者（《英雄联盟：双城之战》动画剧集中文主题曲）", "孤勇者", "" },
                new[] { "漠河舞厅·2022", "漠河舞厅", "" },
                new[] { "光年之外 【电影《太空旅客》中国区主题曲】", "光年之外", "" },
                new[] { "Bohemian Rhapsody - Live Aid", "Bohemian Rhapsody", "" },
                new[] { "稻香 - 现场版", "稻香", "" },
                new[] { "演员 Live", "演员", "" },
                new[] { "Smells Like Teen Spirit (Remastered) [2021]", "Smells Like Teen Spirit", "" },
                // What is the name stays.
                new[] { "(I Can't Get No) Satisfaction", "Satisfaction", "" },
                new[] { "1999", "1999", "" },
                new[] { "2002年的第一场雪", "2002年的第一场雪", "" },
                new[] { "Love Me Do", "Love Me Do", "" },
                new[] { "Simon - Says", "Simon - Says", "" },
                new[] { "(Live)", "(Live)", "" },
                new[] { "Summer of '69", "Summer of '69", "" },
                // Too long for a title: left as it is (no pattern runs over it).
                new[] { new string('-', 400) + "x - Live", new string('-', 400) + "x - Live", "" },
            };
            foreach (string[] row in table) {
                var featured = new List<string>();
                Check.Equal(row[1], TitleDecorations.Plain(row[0], featured), "Plain(\"" + row[0] + "\")");
                Check.Equal(row[2], string.Join("|", featured), "featured in \"" + row[0] + "\"");
            }
        }

        private static void Artists()
        {
            var table = new[] {
                new[] { "周杰伦/费玉清", "周杰伦/费玉清|周杰伦|费玉清" },
                new[] { "Luis Fonsi feat. Daddy Yankee", "Luis Fonsi feat. Daddy Yankee|Luis Fonsi|Daddy Yankee" },
                new[] { "Simon & Garfunkel", "Simon & Garfunkel|Simon|Garfunkel" },
                new[] { "林俊杰、金莎", "林俊杰、金莎|林俊杰|金莎" },
                new[] { "Earth, Wind & Fire", "Earth, Wind & Fire|Earth|Wind|Fire" },
                new[] { "Xxxtentacion", "Xxxtentacion" },
                new[] { "周杰伦 Jay Chou", "周杰伦 Jay Chou|周杰伦|Jay Chou" },
                new[] { "G.E.M. 邓紫棋", "G.E.M. 邓紫棋|G.E.M.|邓紫棋" },
                new[] { "Beyond", "Beyond" },
                new[] { "", "" },
            };
            foreach (string[] row in table) {
                Check.Equal(row[1], string.Join("|", ArtistNames.Of(row[0])), "ArtistNames.Of(\"" + row[0] + "\")");
            }
        }

        private static void ChineseForms()
        {
            var keys = new[] {
                new[] { "聽海", "听海" },
                new[] { "張惠妹", "张惠妹" },
                new[] { "後來", "后来" },
                new[] { "愛我別走", "爱我别走" },
                new[] { "裡", "里" },
            };
            foreach (string[] row in keys) {
                Check.Equal(row[1], SongKey.Of(row[0]), "SongKey.Of(\"" + row[0] + "\")");
            }
            var readings = new[] {
                new[] { "晴天", "qingtian", "qt" },
                new[] { "绿光", "lvguang|luguang", "lg" },
                new[] { "女孩", "nvhai|nuhai", "nh" },
                new[] { "长大", "zhangda|changda|zhangdai", "zd" },
                new[] { "k歌之王", "kgezhiwang", "kgzw" },
                new[] { "雨", "yu", null },
                new[] { "hello", "", null },
            };
            foreach (string[] row in readings) {
                Check.Equal(row[1], string.Join("|", Pinyin.Forms(row[0])), "Pinyin.Forms(\"" + row[0] + "\")");
                Check.Equal(row[2], Pinyin.Initials(row[0]), "Pinyin.Initials(\"" + row[0] + "\")");
            }
            var typed = new[] {
                new[] { "qingtian", "qingtian" },
                new[] { "Qing Tian", "qingtian" },
                new[] { "qíng tiān", "qingtian" },
                new[] { "qing2 tian1", "qingtian" },
                new[] { "lü guang", "lvguang" },
                new[] { "xi'an", "xian" },
                new[] { "ｑｔ", "qt" },
                new[] { "晴天", null },
                new[] { "12", null },
                new[] { "a.b", null },
            };
            foreach (string[] row in typed) {
                Check.Equal(row[1], Pinyin.Typed(row[0]), "Pinyin.Typed(\"" + row[0] + "\")");
            }
        }

        // A small collection in the shapes of real ones.
        private static SongMatcher Library()
        {
            return new SongMatcher(new[] {
                new Song("晴天", "周杰伦", 269, null),
                new Song("七里香", "周杰伦", 299, null),
                new Song("稻香", "周杰伦", 223, null),
                new Song("告白气球", "周杰伦", 215, null),
                new Song("告白", "花粥", 200, null),
                new Song("夜空中最亮的星", "逃跑计划", 252, null),
                new Song("夜空", "王菲", 240, null),
                new Song("聽海", "張惠妹", 320, null),
                new Song("后会无期", "邓紫棋", 200, null),
                new Song("后会无期 (Live)", "邓紫棋", 210, null),
                new Song("大鱼 (电影《大鱼海棠》印象曲)", "周深", 313, null),
                new Song("漠河舞厅·2022", "柳爽", 330, null),
                new Song("Yesterday - Remastered 2009", "The Beatles", 125, null),
                new Song("Despacito (feat. Daddy Yankee)", "Luis Fonsi", 229, null),
                new Song("Hotel California - 2013 Remaster", "Eagles", 391, null),
                new Song("绿光", "孙燕姿", 230, null),
                new Song("秋天", "小刚", 240, null),
                new Song("雨", "无名", 200, null),
                new Song("遇见", "孙燕姿", 210, null),
                new Song("晴天", "", 200, null),
                new Song("传奇 (Live)", "王菲", 200, null),
                new Song("传奇", "王菲", 200, null),
                new Song("林俊杰 - 江南", "林俊杰", 200, null),
                new Song("薛之谦-演员", "薛之谦", 200, null),
            });
        }

        private static void Collection()
        {
            SongMatcher m = Library();
            // words, the song picked ("" for none), the suggestion ("" for none)
            var table = new[] {
                new[] { "晴天", "晴天/周杰伦", "" },
                new[] { "周杰伦 晴天", "晴天/周杰伦", "" },
                new[] { "晴天-周杰伦", "晴天/周杰伦", "" },
                new[] { "周杰伦的晴天", "晴天/周杰伦", "" },
                new[] { "qingtian", "晴天/周杰伦", "" },
                new[] { "qíng tiān", "晴天/周杰伦", "" },
                new[] { "lvguang", "绿光/孙燕姿", "" },
                new[] { "qingtian zhoujielun", "晴天/周杰伦", "" },
                new[] { "qingtian 周杰伦", "晴天/周杰伦", "" },
                new[] { "周杰伦 qingtian", "晴天/周杰伦", "" },
                new[] { "晴天 zhoujielun", "晴天/周杰伦", "" },
                new[] { "luguang", "绿光/孙燕姿", "" },
                new[] { "江南", "林俊杰 - 江南/林俊杰", "" },  // the artist tagged in the title too
                new[] { "演员", "薛之谦-演员/薛之谦", "" },
                new[] { "beatles yesterday", "Yesterday - Remastered 2009/The Beatles", "" },
                new[] { "yjian", "", "遇见/孙燕姿" },  // one letter left out of the pinyin
                new[] { "qt", "", "晴天/周杰伦" },  // 晴天 twice and 秋天: a suggestion, the first
                new[] { "lg", "绿光/孙燕姿", "" },
                new[] { "yu", "", "雨/无名" },  // one syllable: suggested only
                new[] { "听海", "聽海/張惠妹", "" },
                new[] { "聽海 张惠妹", "聽海/張惠妹", "" },
                new[] { "后会无期", "后会无期/邓紫棋", "" },
                new[] { "后会无期 live", "后会无期 (Live)/邓紫棋", "" },
                new[] { "《后会无期（Live）》", "后会无期 (Live)/邓紫棋", "" },
                new[] { "大鱼", "大鱼 (电影《大鱼海棠》印象曲)/周深", "" },
                new[] { "周深 大鱼", "大鱼 (电影《大鱼海棠》印象曲)/周深", "" },
                new[] { "漠河舞厅", "漠河舞厅·2022/柳爽", "" },
                new[] { "yesterday", "Yesterday - Remastered 2009/The Beatles", "" },
                new[] { "Hotel California", "Hotel California - 2013 Remaster/Eagles", "" },
                new[] { "despacito daddy yankee", "Despacito (feat. Daddy Yankee)/Luis Fonsi", "" },
                new[] { "Despacito - Luis Fonsi", "Despacito (feat. Daddy Yankee)/Luis Fonsi", "" },
                // Near misses: the closest, never the prefix.
                new[] { "告白汽球", "", "告白气球/周杰伦" },
                new[] { "夜空中最亮的", "", "夜空中最亮的星/逃跑计划" },
                new[] { "夜空中最亮的猩", "", "夜空中最亮的星/逃跑计划" },
                new[] { "晴添", "", "晴天/周杰伦" },
                new[] { "qingtain", "", "晴天/周杰伦" },
                new[] { "Yesterdy", "", "Yesterday - Remastered 2009/The Beatles" },
                new[] { "yesterday beatels", "", "Yesterday - Remastered 2009/The Beatles" },
                new[] { "晴天 谢谢主播", "", "晴天/周杰伦" },
                new[] { "稻香 周杰", "", "稻香/周杰伦" },
                new[] { "完全不同的一首歌", "", "" },
                // A version the library lacks: suggested, not picked.
                new[] { "稻香 (DJ版)", "", "稻香/周杰伦" },
                new[] { "传奇 (DJ版)", "", "传奇/王菲" },  // the plain one before the live one
                new[] { "晴天 (Live)", "", "晴天/周杰伦" },
                new[] { "晴天（周杰伦）", "晴天/周杰伦", "" },
                new[] { "晴天（周杰伦版）", "晴天/周杰伦", "" },
                new[] { "晴天（林俊杰版）", "", "晴天/周杰伦" },
                new[] { "Yesterday - Remastered", "Yesterday - Remastered 2009/The Beatles", "" },
            };
            foreach (string[] row in table) {
                SongMatch r = m.Find(row[0]);
                Check.Equal(row[1], Describe(r.Song), "pick for \"" + row[0] + "\"");
                Check.Equal(row[2], Describe(r.Suggestion), "suggestion for \"" + row[0] + "\"");
            }
            SongMatch artist = m.Find("周杰伦");
            Check.Equal("", Describe(artist.Song), "an artist alone picks nothing");
            Check.Equal("周杰伦", artist.Artist, "the artist named");
            Check.Equal("晴天,七里香,稻香,告白气球", string.Join(",", artist.ArtistSongs.Select(s => s.Title)),
                        "the artist's songs, in the library's order");
            Check.Equal(4, artist.ArtistSongCount, "how many");
            Check.Equal("張惠妹", m.Find("张惠妹").Artist, "an artist in the other script");
            Check.Equal("孙燕姿", m.Find("sunyanzi").Artist, "an artist in pinyin");
            Check.Equal("Daddy Yankee", m.Find("daddy yankee").Artist, "a featured artist");
            Check.Equal(2, m.Find("孙燕姿").ArtistSongCount, "each song once");
            Check.Equal("周杰伦", m.Find("周杰伦的歌").Artist, "the artist's songs asked for");
            Check.Equal("周杰伦", m.Find("周杰轮").Artist, "an artist mistyped");
            Check.Equal("Luis Fonsi", m.Find("luis fonzi").Artist, "an artist mistyped, in Latin letters");
            Check.Equal(null, m.Find("周").Artist, "too short to be an artist mistyped");
        }

        // Requests for songs the library does not have, in the shapes of
        // those it has: none may pick a song.
        private static void NeverAnother()
        {
            SongMatcher m = Library();
            var absent = new[] { "晴天 林俊杰", "七里香 周深", "告白气球 花粥", "夜空中最亮的星星", "后会无期 周杰伦",
                                 "Yesterday Once More", "Hotel", "California", "稻香 Live 2008 周深", "qingtian linjunjie",
                                 "xiao", "ab", "a", "七里", "Despacito 2", "七里香 (DJ版) 王菲", "大鱼海棠",
                                 "the beatles yesterday once more", "告白", "告白 周杰伦" };
            foreach (string words in absent) {
                SongMatch r = m.Find(words);
                if (words == "告白") {
                    Check.Equal("告白/花粥", Describe(r.Song), "the song of that very name");
                    continue;
                }
                Check.Equal("", Describe(r.Song), "\"" + words + "\" picks nothing");
            }
        }

        private static void Answers()
        {
            var catalogue = new SongCatalogue(new[] {
                new Song("晴天", "周杰伦", 200, null),
                new Song("七里香", "周杰伦", 200, null),
                new Song("稻香", "周杰伦", 200, null),
            });
            var log = new List<string>();
            var engine = new SongRequestEngine(Fixtures.Open(), catalogue, log.Add);
            RequestOutcome o = engine.Handle(new ChatMessage(0, "小鱼", "点歌 周杰伦", 0, false));
            Check.Equal(RequestResult.UnknownSong, o.Result, "an artist is no song");
            Check.Contains("× 周杰伦 的歌有 3 首：《晴天》《七里香》《稻香》，点歌请写歌名", engine.Line(), "the line lists them");
            Check.Contains("it names the artist 周杰伦, not a song; 3 songs offered of 3: 晴天 - 周杰伦, 七里香 - 周杰伦, 稻香 - 周杰伦.",
                           string.Join("\n", log), "the log says so");
            Check.True(engine.Playing == null, "nothing plays");
            var loading = new RequestOutcome { Result = RequestResult.UnknownSong, User = "a", Query = "稻香",
                                               LoadingProgress = 1200, Source = "the music library" };
            Check.Equal("× 曲库还在加载（已读 1200 个文件），《稻香》请稍后再点", DisplayText.Outcome(loading, Fixtures.Open()),
                        "while the library loads");
            Check.Equal("Request by a for \"稻香\" refused: the music library has no such song among the 1200 files read so far; it is still being read.",
                        LogText.Outcome(loading, Fixtures.Open()), "the log while it loads");
            loading.LoadingProgress = -1;
            Check.Equal("Request by a for \"稻香\" refused: the music library has no such song.",
                        LogText.Outcome(loading, Fixtures.Open()), "the library named as such");
        }

        private static string Latin1(byte[] bytes)
        {
            return new string(bytes.Select(b => (char)b).ToArray());
        }

        private static void LegacyTags()
        {
            Encoding gbk = Encoding.GetEncoding(936), big5 = Encoding.GetEncoding(950);
            // What the tag library hands over for bytes of each code page.
            var chinese = new[] { "遥远的她", "晴天", "雨", "K歌之王", "爱 Love", "十年 (Live)", "陈奕迅", "后来",
                                  "Ｋ歌之王", "一千年以后", "七里香" };
            foreach (string text in chinese) {
                Check.Equal(text, LegacyText.Repair(Latin1(gbk.GetBytes(text))), "GBK bytes of " + text);
            }
            foreach (string text in new[] { "聽海", "張惠妹", "後來", "愛我別走", "月亮代表我的心" }) {
                Check.Equal(text, LegacyText.Repair(Latin1(big5.GetBytes(text))), "Big5 bytes of " + text);
            }
            var latin = new[] { "Beyoncé", "Motörhead", "Mötley Crüe", "Björk", "Sigur Rós", "Canção do Mar",
                                "Ñáñez", "Céline Dion", "Hüsker Dü", "Café del Mar", "© 2009 Records", "½ Life",
                                "Ö", "Plain ASCII", "", "Déjà Vu", "Françoise Hardy" };
            foreach (string text in latin) {
                Check.Equal(text, LegacyText.Repair(text), "Latin-1 kept: " + text);
            }
            // Read right already (UTF-8 and UTF-16 frames): never touched.
            Check.Equal("遥远的她", LegacyText.Repair("遥远的她"), "Unicode kept");
        }

        private static void FileNames()
        {
            // path, title, artist
            var table = new[] {
                new[] { "/m/周杰伦 - 晴天.mp3", "晴天", "周杰伦" },
                new[] { "/m/01. 晴天.mp3", "晴天", "" },
                new[] { "/m/07 - Yesterday.flac", "Yesterday", "" },
                new[] { "/m/03 晴天.mp3", "晴天", "" },
                new[] { "/m/[05] 稻香.mp3", "稻香", "" },
                new[] { "/m/02. 周杰伦 - 七里香.mp3", "七里香", "周杰伦" },
                new[] { "/m/周杰伦/叶惠美/晴天 - 周杰伦.mp3", "晴天", "周杰伦" },
                new[] { "/m/周杰伦-稻香.wav", "稻香", "周杰伦" },
                new[] { "/m/Jay-Z - Empire State of Mind.mp3", "Empire State of Mind", "Jay-Z" },
                new[] { "/m/The Beatles - 05 - Yesterday.mp3", "Yesterday", "The Beatles" },
                new[] { "/m/1999.mp3", "1999", "" },
                new[] { "/m/99 Problems.mp3", "99 Problems", "" },
                new[] { "/m/2046.mp3", "2046", "" },
                new[] { "/m/晴天.mp3", "晴天", "" },
                new[] { "/m/周杰伦_晴天.mp3", "晴天", "周杰伦" },
                new[] { "/m/Hotel_California.mp3", "Hotel_California", "" },
            };
            foreach (string[] row in table) {
                FileNameTags t = FileNameTags.Of(row[0]);
                Check.Equal(row[1] + "/" + row[2], t.Title + "/" + t.Artist, "FileNameTags.Of(\"" + row[0] + "\")");
            }
            // The library knows the artist from tags: a reversed name is read the other way round.
            var m = new SongMatcher(new[] {
                new Song("七里香", "周杰伦", 200, null),
                new Song("周杰伦", "晴天", 200, null) { NamedByFile = true },
                new Song("晴天", "五月天", 200, null) { NamedByFile = true },
            });
            Check.Equal("周杰伦/晴天", Describe(m.Find("晴天 周杰伦").Song), "a reversed name");
            Check.Equal("晴天/五月天", Describe(m.Find("晴天").Song), "the usual order kept");
            // Nobody's tags know either side: the title may come first.
            var untagged = new SongMatcher(new[] {
                new Song("林俊杰", "江南", 200, null) { NamedByFile = true },   // 江南-林俊杰.mp3
                new Song("稻香", "周杰伦", 200, null) { NamedByFile = true },   // 周杰伦 - 稻香.mp3
                new Song("晴天", "周杰伦", 200, null) { NamedByFile = true },   // 周杰伦 - 晴天.mp3
            });
            Check.Equal("林俊杰/江南", Describe(untagged.Find("江南").Song), "a name with the title first");
            Check.Equal("林俊杰/江南", Describe(untagged.Find("林俊杰").Song), "the one song of that name");
            Check.Equal("", Describe(untagged.Find("周杰伦").Song), "an artist of two files is an artist");
            Check.Equal("周杰伦", untagged.Find("周杰伦").Artist, "whose songs are listed");
            var mixed = new SongMatcher(new[] {
                new Song("晴天", "五月天", 200, null) { NamedByFile = true },
                new Song("晴天", "周杰伦", 200, null),
            });
            Check.Equal("晴天/周杰伦", Describe(mixed.Find("晴天").Song), "of equals, the one whose tags name its artist");
        }

        private static void NoPlayer()
        {
            var engine = new SongRequestEngine(Fixtures.Open(), Fixtures.Catalogue(), null);
            engine.Handle(new ChatMessage(0, "小鱼", "点歌 晴天", 0, false));
            Check.Contains("【正在播放】《晴天》", engine.Line(), "with a player");
            engine.PlayerTrouble = "/opt/no-mpv";
            string line = engine.Line();
            Check.True(line.StartsWith("【没有在播放】播放器无法启动：/opt/no-mpv（请安装 mpv", StringComparison.Ordinal) &&
                           !line.Contains("【正在播放】") && !line.Contains("第一句"),
                       "the line says nothing plays, no lyric: " + line);
            string view = ViewText.All(engine).First(v => v.Key == ViewText.NowPlaying).Value;
            Check.Equal(DisplayText.NoPlayer("/opt/no-mpv"), view, "the nowplaying view");
            engine.PlayerTrouble = null;
            Check.Contains("【正在播放】《晴天》", engine.Line(), "a player again");
        }

        private static string Describe(Song s)
        {
            return s == null ? "" : s.Title + "/" + s.Artist;
        }
    }
}
