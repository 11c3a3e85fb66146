// A recorded chat of a room, the local stand-in for the platform's chat
// connection: JSON lines, one message each, in time order.
//
//   {"t": 12.5, "user": "阿杰", "message": "点歌 夜航", "gift": 5, "host": false}
//
// "gift" and "host" are optional. Blank lines are skipped.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using Newtonsoft.Json;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Requests
{
    public static class ChatReplay
    {
        // The replay file of a room in the component's folder, or null when
        // the room number is not a plain number or name (it names a file).
        public static string PathFor(string componentFolder, string roomId)
        {
            string room = (roomId ?? "").Trim();
            if (room.Length == 0 || room.Length > 64 || !room.All(c => char.IsLetterOrDigit(c) || c == '_')) {
                return null;
            }
            return Path.Combine(Path.Combine(componentFolder, "replay"), room + ".jsonl");
        }

        // The messages, sorted by time. A line that is not a message is
        // skipped and reported through `warn` with its line number.
        public static List<ChatMessage> Parse(TextReader reader, Action<string> warn)
        {
            var messages = new List<ChatMessage>();
            int number = 0;
            string line;
            while ((line = reader.ReadLine()) != null) {
                ++number;
                if (line.Trim().Length == 0) {
                    continue;
                }
                string error;
                ChatMessage m = ParseLine(line, out error);
                if (m != null) {
                    messages.Add(m);
                } else if (warn != null) {
                    warn(LogText.Sentence(string.Format(CultureInfo.InvariantCulture,
                                                        "Chat replay line {0} skipped: {1}", number, error)));
                }
            }
            // A stable sort: messages of the same second keep their order.
            return messages.Select((m, i) => new { m, i })
                .OrderBy(p => p.m.At)
                .ThenBy(p => p.i)
                .Select(p => p.m)
                .ToList();
        }

        // One line of a replay: the message, or null and error says why.
        public static ChatMessage ParseLine(string line, out string error)
        {
            JObject o;
            try {
                o = JObject.Parse(line);
            } catch (Exception e) {
                // The JSON library throws more than its own exceptions for a
                // text that is not JSON (FormatException for a bad \u escape,
                // ArgumentException for a key given twice): each is a bad line.
                error = "not JSON (" + e.Message.TrimEnd('.') + ")";
                return null;
            }
            double at;
            if (!TryNumber(o["t"], out at) || double.IsInfinity(at) || at < 0) {
                error = "it has no time \"t\" in seconds (a number from 0)";
                return null;
            }
            JToken user = o["user"];
            if (user == null || user.Type != JTokenType.String || InputBounds.IsBlank((string)user)) {
                error = "it has no \"user\"";
                return null;
            }
            JToken message = o["message"];
            if (message != null && message.Type != JTokenType.String && message.Type != JTokenType.Null) {
                error = "its \"message\" is not a text";
                return null;
            }
            JToken gift = o["gift"];
            int giftValue = 0;
            if (gift != null && gift.Type != JTokenType.Null) {
                double value;
                if (gift.Type != JTokenType.Integer || !TryNumber(gift, out value) || value < 0 || value > int.MaxValue) {
                    error = "\"gift\" is not a whole number from 0 to 2147483647";
                    return null;
                }
                giftValue = (int)value;
            }
            JToken host = o["host"];
            error = null;
            return new ChatMessage(at, InputBounds.Cut(((string)user).Trim(), InputBounds.User).TrimEnd(), message != null ? (string)message ?? "" : "", giftValue,
                                   host != null && host.Type == JTokenType.Boolean && (bool)host);
        }

        // A JSON number as a double; false for anything else, NaN, and a
        // whole number beyond 64 bits (the JSON library holds it as a
        // BigInteger, which converts to nothing here).
        private static bool TryNumber(JToken token, out double value)
        {
            value = 0;
            var v = token as JValue;
            if (v == null || (v.Type != JTokenType.Integer && v.Type != JTokenType.Float) || !(v.Value is IConvertible)) {
                return false;
            }
            value = Convert.ToDouble(v.Value, CultureInfo.InvariantCulture);
            return !double.IsNaN(value);
        }
    }
}
