// The room's state for the streamer's controls (notification code 3): one
// JSON object in plain ASCII (every other character escaped as \uXXXX), so
// that it passes the ANSI code page of the notifications unchanged whatever
// the names hold. Bounded: at most MaxQueue waiting requests are listed (the
// count of all of them is `waiting`), texts are cut, and the whole text stays
// under MaxBytes. README "The streamer's controls" describes the fields.
using System.Collections.Generic;
using System.IO;
using Newtonsoft.Json;

namespace MirovanMusicBLL.Requests
{
    public static class RoomStateText
    {
        public const int Version = 1;
        public const int MaxQueue = 1000;
        public const int MaxTitle = InputBounds.Title;
        public const int MaxUser = InputBounds.User;
        public const int MaxAnswer = 200;
        public const int MaxRoom = 200;
        // What the plug-in accepts at most; every text built here is shorter.
        public const int MaxBytes = 2 * 1024 * 1024;

        // The state of a room being served.
        public static string Of(SongRequestEngine engine, string room)
        {
            return Write(w => {
                Head(w, room, true, engine.Paused);
                w.WritePropertyName("playing");
                if (engine.Playing == null) {
                    w.WriteNull();
                } else {
                    PlayingSong p = engine.Playing;
                    w.WriteStartObject();
                    Entry(w, p.Entry);
                    w.WritePropertyName("freeList");
                    w.WriteValue(p.FromFreeList);
                    w.WritePropertyName("length");
                    w.WriteValue(p.Entry.Song.LengthSeconds);
                    w.WriteEndObject();
                }
                IList<QueueEntry> waiting = engine.Queue.Entries;
                w.WritePropertyName("waiting");
                w.WriteValue(waiting.Count);
                w.WritePropertyName("queue");
                w.WriteStartArray();
                for (int i = 0; i < waiting.Count && i < MaxQueue; ++i) {
                    w.WriteStartObject();
                    Entry(w, waiting[i]);
                    w.WriteEndObject();
                }
                w.WriteEndArray();
                w.WritePropertyName("answers");
                w.WriteStartArray();
                foreach (DeskAnswer a in engine.Answers) {
                    w.WriteStartObject();
                    w.WritePropertyName("kind");
                    w.WriteValue(KindName(a.Kind));
                    w.WritePropertyName("user");
                    w.WriteValue(InputBounds.Cut(a.User, MaxUser));
                    w.WritePropertyName("text");
                    w.WriteValue(InputBounds.Cut(a.Text, MaxAnswer));
                    w.WriteEndObject();
                }
                w.WriteEndArray();
            });
        }

        // No room is served.
        public static string NotRunning()
        {
            return Write(w => {
                Head(w, "", false, false);
                w.WritePropertyName("playing");
                w.WriteNull();
                w.WritePropertyName("waiting");
                w.WriteValue(0);
                w.WritePropertyName("queue");
                w.WriteStartArray();
                w.WriteEndArray();
                w.WritePropertyName("answers");
                w.WriteStartArray();
                w.WriteEndArray();
            });
        }

        public static string KindName(AnswerKind kind)
        {
            switch (kind) {
            case AnswerKind.Accepted:
                return "accepted";
            case AnswerKind.Refused:
                return "refused";
            case AnswerKind.Skip:
                return "skip";
            default:
                return "command";
            }
        }

        private static void Head(JsonTextWriter w, string room, bool running, bool paused)
        {
            w.WritePropertyName("version");
            w.WriteValue(Version);
            w.WritePropertyName("room");
            w.WriteValue(InputBounds.Cut(room ?? "", MaxRoom));
            w.WritePropertyName("running");
            w.WriteValue(running);
            w.WritePropertyName("paused");
            w.WriteValue(paused);
        }

        private static void Entry(JsonTextWriter w, QueueEntry e)
        {
            w.WritePropertyName("id");
            w.WriteValue(e.Id);
            w.WritePropertyName("title");
            w.WriteValue(InputBounds.Cut(InputBounds.OneLine(e.Song.Title), MaxTitle));
            w.WritePropertyName("artist");
            w.WriteValue(InputBounds.Cut(InputBounds.OneLine(e.Song.Artist), MaxTitle));
            w.WritePropertyName("user");
            w.WriteValue(InputBounds.Cut(e.User, MaxUser));
            w.WritePropertyName("paid");
            w.WriteValue(e.Paid);
        }

        private static string Write(System.Action<JsonTextWriter> body)
        {
            var text = new StringWriter(System.Globalization.CultureInfo.InvariantCulture);
            using (var w = new JsonTextWriter(text)) {
                w.StringEscapeHandling = StringEscapeHandling.EscapeNonAscii;
                w.WriteStartObject();
                body(w);
                w.WriteEndObject();
            }
            return text.ToString();
        }
    }
}
