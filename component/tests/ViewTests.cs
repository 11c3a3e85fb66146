// The overlay's views: what each says, that each goes out once per change,
// and the queue's length from next_info.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class ViewTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("what each view says", Texts));
            cases.Add(Case("the queue view: next_info requests, then how many more", QueueLength));
            cases.Add(Case("the queue view's numbers are of one width", QueueNumbers));
            cases.Add(Case("the lyrics view: the line sung and the next", LyricLines));
            cases.Add(Case("each view is sent once per change", SentOncePerChange));
            cases.Add(Case("a refused send stops and is sent again later", RefusedSend));
            cases.Add(Case("view texts fit code page 936", CodePage));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("views: " + name, a);
        }

        private static Dictionary<string, string> Views(Desk d)
        {
            return ViewText.All(d.Engine).ToDictionary(v => v.Key, v => v.Value);
        }

        private static void Texts()
        {
            RequestRules r = Fixtures.Open();
            r.NextCount = 5;
            var d = new Desk(r);
            Dictionary<string, string> idle = Views(d);
            Check.Equal("nowplaying,next,lyrics,feedback", string.Join(",", idle.Keys), "the four views in order");
            Check.Equal(DisplayText.IdleHint, idle[ViewText.NowPlaying], "idle: how to request");
            Check.Equal("【点歌队列】暂无点歌", idle[ViewText.Next], "an empty queue says so");
            Check.Equal("", idle[ViewText.Lyrics], "nothing sung");
            Check.Equal("", idle[ViewText.Feedback], "no answer yet");

            d.Say(0, "小鱼", "点歌 晴天");
            d.Say(1, "阿杰", "点歌 夜航");
            d.Engine.Advance(12);
            Dictionary<string, string> v = Views(d);
            Check.Equal("【正在播放】《晴天》· 小鱼点播", v[ViewText.NowPlaying], "now playing and who asked");
            Check.Equal("【点歌队列】\n1. 《夜航》· 阿杰", v[ViewText.Next], "the queue, one request a line");
            Check.Equal("第二句", v[ViewText.Lyrics], "the last lyric line has no next");
            Check.Equal("√ 阿杰 点歌《夜航》，排第 1 位", v[ViewText.Feedback], "the latest answer");
            d.Engine.Advance(1 + SongRequestEngine.NoticeSeconds);
            Check.Equal("", Views(d)[ViewText.Feedback], "the answer goes after its display time");

            // The views don't follow the line's switches: a source that shows
            // a view shows it.
            r.ShowPlaying = r.ShowNext = r.ShowLyrics = r.ShowOrder = false;
            Check.Equal("【正在播放】《晴天》· 小鱼点播", Views(d)[ViewText.NowPlaying], "independent of playing_info");
        }

        private static void QueueLength()
        {
            RequestRules r = Fixtures.Open();
            var d = new Desk(r);
            d.Say(0, "a", "点歌 晴天");
            d.Say(1, "b", "点歌 夜航");
            d.Say(2, "c", "点歌 海边的风");
            d.Say(3, "d", "点歌 Blue Hour");
            var cases = new[] {
                new { count = 0, expected = "" },
                new { count = 1, expected = "【点歌队列】\n1. 《夜航》· b\n…… 还有 2 首" },
                new { count = 2, expected = "【点歌队列】\n1. 《夜航》· b\n2. 《海边的风》· c\n…… 还有 1 首" },
                new { count = 3, expected = "【点歌队列】\n1. 《夜航》· b\n2. 《海边的风》· c\n3. 《Blue Hour》· d" },
                new { count = 99, expected = "【点歌队列】\n1. 《夜航》· b\n2. 《海边的风》· c\n3. 《Blue Hour》· d" },
            };
            foreach (var c in cases) {
                r.NextCount = c.count;
                Check.Equal(c.expected, Views(d)[ViewText.Next], "next_info " + c.count);
            }
            var s = new ComponentSettings { NextInfo = 7 };
            Check.Equal(7, RequestRules.FromSettings(s).NextCount, "next_info is the count");
            s.NextInfo = -3;
            Check.Equal(0, RequestRules.FromSettings(s).NextCount, "a negative next_info lists nothing");
            Check.Equal(1, RequestRules.FromSettings(new ComponentSettings()).NextCount, "the default: one");
        }

        private static void QueueNumbers()
        {
            var cases = new[] {
                new { queued = 9, first = "1. 《歌1》· 听众1", last = "9. 《歌9》· 听众9" },
                new { queued = 10, first = "01. 《歌1》· 听众1", last = "10. 《歌10》· 听众10" },
                new { queued = 25, first = "01. 《歌1》· 听众1", last = "20. 《歌20》· 听众20" },
            };
            foreach (var c in cases) {
                var queue = new RequestQueue();
                for (int i = 1; i <= c.queued; ++i) {
                    queue.Add(new QueueEntry(new Song("歌" + i, "歌手", 200, null), "听众" + i, false, i), false);
                }
                string[] lines = ViewText.Queue(queue, ViewText.MaxNext).Split('\n');
                Check.Equal(c.first, lines[1], c.queued + " queued: the first");
                int lastShown = System.Math.Min(c.queued, ViewText.MaxNext);
                Check.Equal(c.last, lines[lastShown], c.queued + " queued: the last shown");
                int dot = lines[1].IndexOf('.');
                for (int i = 2; i <= lastShown; ++i) {
                    Check.Equal(dot, lines[i].IndexOf('.'), c.queued + " queued: line " + i + " lines up");
                }
            }
        }

        private static void LyricLines()
        {
            var d = new Desk(Fixtures.Open());
            d.Say(100, "小鱼", "点歌 晴天");
            Check.Equal("第一句\n第二句", Views(d)[ViewText.Lyrics], "at the start: the first line and the next");
            d.Engine.Advance(109.9);
            Check.Equal("第一句\n第二句", Views(d)[ViewText.Lyrics], "just before the second");
            d.Engine.Advance(110);
            Check.Equal("第二句", Views(d)[ViewText.Lyrics], "the last line alone");
            d.Say(111, "阿杰", "点歌 夜航");
            d.Engine.Advance(400);
            Check.Equal("夜航", d.Engine.Playing.Entry.Song.Title, "a song without lyrics plays");
            Check.Equal("", Views(d)[ViewText.Lyrics], "no lyrics: empty");
        }

        private static void SentOncePerChange()
        {
            var sent = new List<string>();
            var publisher = new ViewPublisher((view, text) => {
                sent.Add(view + "|" + text);
                return true;
            });
            RequestRules r = Fixtures.Open();
            r.NextCount = 3;
            var d = new Desk(r);
            Check.True(publisher.Publish(ViewText.All(d.Engine)), "sent");
            Check.Equal(4, sent.Count, "every view at the first publish, empty ones too");
            Check.True(publisher.Publish(ViewText.All(d.Engine)), "sent");
            Check.Equal(4, sent.Count, "nothing changed: nothing sent");

            d.Say(0, "小鱼", "点歌 夜航");
            sent.Clear();
            publisher.Publish(ViewText.All(d.Engine));
            Check.Equal("nowplaying|【正在播放】《夜航》· 小鱼点播;feedback|√ 小鱼 点歌《夜航》，马上播放",
                        string.Join(";", sent), "the changed views only, in order (the queue is still empty)");
            d.Say(1, "阿杰", "点歌 晴天");
            sent.Clear();
            publisher.Publish(ViewText.All(d.Engine));
            Check.Equal("next|【点歌队列】\n1. 《晴天》· 阿杰;feedback|√ 阿杰 点歌《晴天》，排第 1 位",
                        string.Join(";", sent), "a request: the queue and the answer");
        }

        private static void RefusedSend()
        {
            bool open = true;
            var sent = new List<string>();
            var publisher = new ViewPublisher((view, text) => {
                if (!open) {
                    return false;
                }
                sent.Add(view);
                return true;
            });
            var views = new[] { new KeyValuePair<string, string>("a", "1"), new KeyValuePair<string, string>("b", "1") };
            open = false;
            Check.True(!publisher.Publish(views), "a refused send says so");
            Check.Equal(0, sent.Count, "nothing after the refusal");
            open = true;
            Check.True(publisher.Publish(views), "sent");
            Check.Equal("a,b", string.Join(",", sent), "what was refused goes out next time");
        }

        private static void CodePage()
        {
            Encoding gbk = Encoding.GetEncoding(936, EncoderFallback.ExceptionFallback, DecoderFallback.ExceptionFallback);
            RequestRules r = Fixtures.Open();
            r.NextCount = 2;
            var d = new Desk(r);
            var texts = new List<string>(Views(d).Values);
            d.Say(0, "小鱼", "点歌 晴天", 5);
            d.Say(1, "阿杰", "点歌 夜航", 5);
            d.Say(2, "老王", "点歌 海边的风");
            d.Say(3, "路人", "点歌 Blue Hour");
            d.Engine.Advance(12);
            texts.AddRange(Views(d).Values);
            texts.Add(ViewText.Queue(d.Engine.Queue, 1));
            foreach (string t in texts.Concat(new[] { ViewText.NowPlaying, ViewText.Next, ViewText.Lyrics, ViewText.Feedback })) {
                try {
                    gbk.GetBytes(t);
                } catch (EncoderFallbackException) {
                    throw new CheckFailed("not in code page 936: " + t);
                }
            }
        }
    }
}
