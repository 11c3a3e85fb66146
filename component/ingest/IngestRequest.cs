// The rules of the local ingest endpoint, apart from its sockets: the
// request head, whether it may pass, and the chat messages of its body.
//
//   POST /chat HTTP/1.1
//   Authorization: Bearer <token>          (or X-Mirovan-Token: <token>)
//   Content-Length: 52                     (or Transfer-Encoding: chunked)
//
//   {"user": "阿杰", "message": "点歌 夜航", "gift": 5}
//   {"user": "小鱼", "message": "点歌 晴天"}          (one JSON object a line)
using System;
using System.Collections.Generic;
using System.Globalization;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Ingest
{
    public sealed class IngestHead
    {
        public string Method { get; set; }
        public string Path { get; set; }
        public IDictionary<string, string> Headers { get; set; }
        // -1 without a Content-Length.
        public long ContentLength { get; set; }
        public bool Chunked { get; set; }
    }

    public sealed class IngestDecision
    {
        public int Status { get; set; }
        public string Reason { get; set; }

        public bool Passes
        {
            get { return Status == 200; }
        }
    }

    public static class IngestRequest
    {
        public const string ChatPath = "/chat";
        // A body with a length is read whole only below this.
        public const long MaxBodyBytes = 1024 * 1024;
        // One message line of a body.
        public const int MaxLineBytes = 4096;
        // The request line and the headers together.
        public const int MaxHeadBytes = 8192;

        // The head of a request from its lines (request line first, without
        // CR LF); null with the reason for one that is not HTTP/1.x.
        public static IngestHead ParseHead(IList<string> lines, out string error)
        {
            error = null;
            if (lines.Count == 0) {
                error = "no request line";
                return null;
            }
            string[] first = lines[0].Split(' ');
            if (first.Length != 3 || !first[2].StartsWith("HTTP/1.", StringComparison.Ordinal) || first[0].Length == 0) {
                error = "not an HTTP/1.x request line";
                return null;
            }
            var headers = new Dictionary<string, string>(StringComparer.OrdinalIgnoreCase);
            for (int i = 1; i < lines.Count; ++i) {
                int colon = lines[i].IndexOf(':');
                if (colon <= 0) {
                    error = "a header line without a name";
                    return null;
                }
                string name = lines[i].Substring(0, colon).Trim();
                string value = lines[i].Substring(colon + 1).Trim();
                if (headers.ContainsKey(name) &&
                    (name.Equals("Content-Length", StringComparison.OrdinalIgnoreCase) ||
                     name.Equals("Transfer-Encoding", StringComparison.OrdinalIgnoreCase))) {
                    error = "a repeated " + name;
                    return null;
                }
                headers[name] = value;
            }
            var head = new IngestHead { Method = first[0], Path = first[1], Headers = headers, ContentLength = -1 };
            string length;
            if (headers.TryGetValue("Content-Length", out length)) {
                long n;
                if (!long.TryParse(length, NumberStyles.None, CultureInfo.InvariantCulture, out n)) {
                    error = "Content-Length is not a number";
                    return null;
                }
                head.ContentLength = n;
            }
            string encoding;
            if (headers.TryGetValue("Transfer-Encoding", out encoding)) {
                if (!encoding.Equals("chunked", StringComparison.OrdinalIgnoreCase) || head.ContentLength >= 0) {
                    error = "only Transfer-Encoding: chunked, without Content-Length, is read";
                    return null;
                }
                head.Chunked = true;
            }
            return head;
        }

        // Whether the request may pass: the path and method, the token, a
        // body of a bounded or chunked length. The token is compared in time
        // independent of where it differs.
        public static IngestDecision Decide(IngestHead head, string token)
        {
            if (head.Path != ChatPath && !head.Path.StartsWith(ChatPath + "?", StringComparison.Ordinal)) {
                return Refuse(404, "no such path");
            }
            if (head.Method != "POST") {
                return Refuse(405, "only POST");
            }
            string given = null;
            string value;
            if (head.Headers.TryGetValue("Authorization", out value) &&
                value.StartsWith("Bearer ", StringComparison.OrdinalIgnoreCase)) {
                given = value.Substring(7).Trim();
            } else if (head.Headers.TryGetValue("X-Mirovan-Token", out value)) {
                given = value.Trim();
            }
            if (string.IsNullOrEmpty(given)) {
                return Refuse(401, "no token");
            }
            if (!SameSecret(given, token)) {
                return Refuse(401, "wrong token");
            }
            if (!head.Chunked && head.ContentLength < 0) {
                return Refuse(411, "no Content-Length");
            }
            if (head.ContentLength > MaxBodyBytes) {
                return Refuse(413, string.Format(CultureInfo.InvariantCulture, "body of {0} bytes, at most {1}",
                                                 head.ContentLength, MaxBodyBytes));
            }
            return new IngestDecision { Status = 200, Reason = "OK" };
        }

        // One chat message from a line of the body; null with the reason.
        public static ChatLine ParseMessage(string line, out string error)
        {
            JObject o;
            try {
                o = JObject.Parse(line);
            } catch (JsonException) {
                error = "not a JSON object";
                return null;
            } catch (InvalidCastException) {
                error = "not a JSON object";
                return null;
            }
            JToken user = o["user"];
            if (user == null || user.Type != JTokenType.String || InputBounds.IsBlank((string)user)) {
                error = "no \"user\"";
                return null;
            }
            JToken message = o["message"];
            if (message != null && message.Type != JTokenType.String && message.Type != JTokenType.Null) {
                error = "\"message\" is not text";
                return null;
            }
            JToken gift = o["gift"];
            int giftValue = 0;
            if (gift != null && gift.Type != JTokenType.Null) {
                if (gift.Type != JTokenType.Integer || (long)gift < 0 || (long)gift > int.MaxValue) {
                    error = "\"gift\" is not a whole number of at least 0";
                    return null;
                }
                giftValue = (int)gift;
            }
            JToken host = o["host"];
            error = null;
            return new ChatLine(((string)user).Trim(), message == null ? "" : (string)message ?? "", giftValue,
                                host != null && host.Type == JTokenType.Boolean && (bool)host);
        }

        private static IngestDecision Refuse(int status, string reason)
        {
            return new IngestDecision { Status = status, Reason = reason };
        }

        private static bool SameSecret(string a, string b)
        {
            if (string.IsNullOrEmpty(b)) {
                return false;
            }
            int diff = a.Length ^ b.Length;
            for (int i = 0; i < Math.Max(a.Length, b.Length); ++i) {
                diff |= (i < a.Length ? a[i] : 0) ^ (i < b.Length ? b[i] : 0);
            }
            return diff == 0;
        }
    }
}
