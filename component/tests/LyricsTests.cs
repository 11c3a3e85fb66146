// Timed lyrics: the LRC forms, and where a song's lyrics are found.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class LyricsTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("LRC lines, stamps and offsets", Parses));
            cases.Add(Case("lyrics beside the song or in its tags", Finds));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("lyrics: " + name, a);
        }

        private static string Show(List<LyricLine> lines)
        {
            return string.Join(" ", lines.Select(l => l.At.ToString("0.###", CultureInfo.InvariantCulture) + "=" +
                                                     l.Text));
        }

        private static void Parses()
        {
            var table = new[] {
                new[] { "[00:01.00]一\n[00:02.50]二", "1=一 2.5=二" },
                new[] { "[00:02.00]后\n[00:01.00]先", "1=先 2=后" },  // sorted by time
                new[] { "[00:01.00][00:03.00]副歌\n[00:02.00]主歌", "1=副歌 2=主歌 3=副歌" },  // several stamps
                new[] { "[offset:+500]\n[00:02.00]早半秒", "1.5=早半秒" },  // positive: sooner
                new[] { "[offset:-250]\n[00:02.00]晚", "2.25=晚" },
                new[] { "[00:00.20]x\n[offset:1000]", "0=x" },  // never before the start
                new[] { "[01:02:50]分:秒:百分", "62.5=分:秒:百分" },
                new[] { "[1:02]短", "62=短" },
                new[] { "[00:01.123]毫秒", "1.123=毫秒" },
                new[] { "[ti:晴天]\n[ar:林远]\n[by:x]\n[00:01.00]词", "1=词" },
                new[] { "[00:01.00]<00:01.00>逐<00:01.50>字", "1=逐字" },
                new[] { "[00:01.00]\n[00:02.00]间奏后", "1= 2=间奏后" },  // an empty line clears
                new[] { "[00:01.00][注]带括号", "1=[注]带括号" },
                new[] { "没有时间的歌词\n第二行", "" },  // untimed: nothing shown
                new[] { "[00:99.00]坏\n[xx:01.00]坏\n[00:01.00", "" },
                new[] { "\uFEFF[00:01.00]有 BOM 的首行", "1=有 BOM 的首行" },
                new[] { "", "" },
            };
            foreach (string[] row in table) {
                Check.Equal(row[1], Show(LrcLyrics.Parse(row[0])), "Parse(\"" + row[0].Replace("\n", "\\n") + "\")");
            }
        }

        private static void Finds()
        {
            using (var music = new MusicFolder("lyrics")) {
                AudioFixtures.Tone(music.File("beside.flac"), 1, "旁边", "A");
                File.WriteAllText(music.File("beside.lrc"), "[00:00.50]旁边的歌词", new UTF8Encoding(true));
                AudioFixtures.Tone(music.File("gbk.flac"), 1, "国标", "A");
                File.WriteAllBytes(music.File("gbk.lrc"), Encoding.GetEncoding(936).GetBytes("[00:00.50]国标码的歌词"));
                AudioFixtures.Tone(music.File("inside.ogg"), 1, "内嵌", "A", 440, "[00:00.70]标签里的歌词");
                AudioFixtures.Tone(music.File("untimed.ogg"), 1, "无时间", "A", 440, "只有文字");
                AudioFixtures.Tone(music.File("none.flac"), 1, "无词", "A");
                AudioFixtures.Tone(music.File("both.ogg"), 1, "两者", "A", 440, "[00:00.10]标签");
                File.WriteAllText(music.File("both.lrc"), "[00:00.20]文件");
                var log = new List<string>();
                var library = new MusicLibrary(new[] { music.Path }, null, log.Add);
                library.Open();
                var table = new[] {
                    new[] { "旁边", "0.5=旁边的歌词" },
                    new[] { "国标", "0.5=国标码的歌词" },
                    new[] { "内嵌", "0.7=标签里的歌词" },
                    new[] { "无时间", "" },
                    new[] { "无词", "" },
                    new[] { "两者", "0.2=文件" },  // the file beside comes first
                };
                foreach (string[] row in table) {
                    Song s = library.Match(row[0]).Song;
                    Check.True(s != null, row[0] + " is in the library");
                    Check.Equal(row[1], Show(library.LyricsOf(s).ToList()), "lyrics of " + row[0]);
                }
            }
        }
    }
}
