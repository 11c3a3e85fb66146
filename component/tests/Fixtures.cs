// Shared data of the cases: a small catalogue and a desk that feeds an
// engine chat lines and keeps its log.
using System.Collections.Generic;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class Fixtures
    {
        public static SongCatalogue Catalogue()
        {
            return new SongCatalogue(new[] {
                new Song("晴天", "林远", 240,
                         new List<LyricLine> { new LyricLine(0, "第一句"), new LyricLine(10, "第二句") }),
                new Song("夜航", "阿岚", 200, null),
                new Song("海边的风", "林远", 180, null),
                new Song("长夜漫漫", "无名", 500, null),
                new Song("Blue Hour", "Nova", 150, null),
            });
        }

        // Rules with every limit off, so that each case turns on the one it
        // is about.
        public static RequestRules Open()
        {
            return new RequestRules {
                UseFreeList = false,
                PaidBeforeFree = false,
                PlayFreeListWhenIdle = false,
                WaitingPerViewer = 0,
                Cooldown = CooldownMode.None,
                CooldownSeconds = 0,
                Price = 0,
                MaxLengthSeconds = 0,
            };
        }
    }

    public sealed class Desk
    {
        public readonly List<string> Log = new List<string>();
        public readonly SongRequestEngine Engine;

        public Desk(RequestRules rules)
        {
            Engine = new SongRequestEngine(rules, Fixtures.Catalogue(), Log.Add);
        }

        public RequestOutcome Say(double at, string user, string text, int gift = 0, bool host = false)
        {
            return Engine.Handle(new ChatMessage(at, user, text, gift, host));
        }

        public string PlayingTitle(double at)
        {
            Engine.Advance(at);
            return Engine.Playing == null ? null : Engine.Playing.Entry.Song.Title;
        }

        public string QueueTitles()
        {
            var titles = new List<string>();
            foreach (QueueEntry e in Engine.Queue.Entries) {
                titles.Add(e.Song.Title);
            }
            return string.Join(",", titles);
        }
    }
}
