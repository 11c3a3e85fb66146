// What a live room shows and answers while its state file can't be written:
// nothing that is not kept reaches the chat, the line or a view; the line and
// the feedback view warn the streamer; requests are taken again once a write
// succeeds.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Threading;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class KeptTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(new KeyValuePair<string, Action>("state: an unwritable folder: refused, undone, warned, taken again",
                                                       Unwritable));
            cases.Add(new KeyValuePair<string, Action>("state: the queue holds at most 500, the streamer's too",
                                                       QueueCap));
        }

        private static Receipt Post(LiveRoom room, string user, string text, bool host = false)
        {
            Receipt got = null;
            using (var done = new ManualResetEventSlim()) {
                room.Runner.Worker.Post(new ChatLine(user, text, 0, host), r => {
                    got = r;
                    done.Set();
                });
                Check.True(done.Wait(TimeSpan.FromSeconds(20)), "decided: " + text);
            }
            return got;
        }

        private static void QueueCap()
        {
            var songs = Enumerable.Range(0, 600).Select(i => new Song("歌" + i, "测试", 60, null)).ToList();
            var engine = new SongRequestEngine(Fixtures.Open(), new SongCatalogue(songs), line => { });
            var replies = new List<string>();
            engine.Reply = (m, text) => replies.Add(text);
            // The first plays at once; then 500 wait.
            for (int i = 0; i <= SongRequestEngine.MaxWaiting; ++i) {
                RequestOutcome o = engine.Handle(new ChatMessage(i * 0.001, "v" + i, "点歌 歌" + i, 0, false));
                Check.Equal(RequestResult.Accepted, o.Result, "request " + i);
            }
            Check.Equal(SongRequestEngine.MaxWaiting, engine.Queue.Count, "the queue is full");
            foreach (bool host in new[] { false, true }) {
                replies.Clear();
                RequestOutcome full = engine.Handle(new ChatMessage(1, "late", "点歌 歌599", 0, host));
                Check.Equal(RequestResult.QueueFull, full.Result, "refused when full" + (host ? " (the streamer)" : ""));
                Check.Equal("@late × 歌单已满（500 首），请稍后再点", string.Join("|", replies), "the reply says why");
            }
            engine.Handle(new ChatMessage(2, "v1", "取消点歌", 0, false));
            Check.Equal(RequestResult.Accepted, engine.Handle(new ChatMessage(3, "late", "点歌 歌599", 0, false)).Result,
                        "a place freed is taken");
            Check.Equal(SongRequestEngine.MaxWaiting, engine.Capture().Queue.Count, "the state holds the cap");
        }

        private static void Unwritable()
        {
            using (var home = new TempFolder())
            using (var folder = new UnwritableFolder(Path.Combine(home.Path, "data", "MirovanMusic", "state"))) {
                var settings = new Dictionary<string, object> { { "ingest_enabled", true }, { "ingest_port", 0 },
                                                                { "ingest_token", IngestTests.Token } };
                using (var room = new LiveRoom("4242", settings, null, home)) {
                    Receipt first = Post(room, "ann", "点歌 晴天");
                    Check.True(first.Saved && first.Outcome.Accepted, "accepted while the file can be written");
                    Eventually.Until(() => room.Line().Contains("《晴天》· ann点播"), "the line shows it");

                    folder.ReadOnly();
                    Receipt undone = Post(room, "bob", "点歌 夜航");
                    Check.Equal(RequestResult.Unsaved, undone.Outcome.Result, "the first request after: undone");
                    Check.Equal("@bob × 暂时无法记录点歌", string.Join("|", undone.Replies), "its reply says so");
                    Receipt refused = Post(room, "cat", "点歌 海边的风");
                    Check.Equal(RequestResult.Unsaved, refused.Outcome.Result, "the next: refused at once");
                    Receipt command = Post(room, "room", "清空歌单", true);
                    Check.Equal("@room × 暂时无法记录，请稍后再试", string.Join("|", command.Replies),
                                "a command that can't be kept is withheld");
                    Check.Equal("", room.Queue(), "nothing of it waits");
                    Eventually.Until(() => room.Line().Contains(DisplayText.UnsavedWarning), "the line warns");
                    Eventually.Until(() => room.View(ViewText.Feedback) == DisplayText.UnsavedWarning,
                                     "the feedback view warns");
                    Check.True(room.Lines().All(l => !l.Contains("夜航") && !l.Contains("海边的风")),
                               "no line ever showed what was not kept");
                    Check.Equal(1, room.Logged("could not be written"), "one log line for the episode");

                    folder.Writable();
                    Eventually.Until(() => Post(room, "bob", "点歌 夜航").Outcome.Accepted, "taken again");
                    Check.Equal("夜航", room.Queue(), "kept and waiting");
                    Eventually.Until(() => !room.Line().Contains(DisplayText.UnsavedWarning), "the warning goes");
                    Check.True(room.View(ViewText.Feedback) != DisplayText.UnsavedWarning, "from the view too");
                    Check.Equal(1, room.Logged("is written again"), "one log line for its end");
                }
            }
        }
    }
}
