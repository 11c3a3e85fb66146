// The reading side of one HTTP/1.1 connection: head lines with a byte limit,
// then the body as a stream of its own (a fixed length, or chunked transfer
// coding taken apart), never reading past what the request declares.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace MirovanMusicBLL.Ingest
{
    public sealed class HttpInput
    {
        private readonly Stream stream;
        private readonly byte[] buffer = new byte[8192];
        private int start;
        private int end;

        public HttpInput(Stream stream)
        {
            this.stream = stream;
        }

        // True when the connection ended before its first byte.
        public bool NothingSent { get; private set; }

        // The head's lines up to the empty line; null when the connection
        // ends first or the head is longer than maxBytes.
        public List<string> ReadHead(int maxBytes)
        {
            var lines = new List<string>();
            int total = 0;
            while (true) {
                string line = ReadLine(maxBytes - total, ref total);
                if (line == null) {
                    NothingSent = total == 0;
                    return null;
                }
                if (line.Length == 0) {
                    // Blank lines before a request line are allowed (RFC 9112).
                    if (lines.Count > 0) {
                        return lines;
                    }
                    continue;
                }
                lines.Add(line);
            }
        }

        public Stream Body(IngestHead head)
        {
            return head.Chunked ? (Stream)new ChunkedBody(this) : new FixedBody(this, head.ContentLength);
        }

        private int ReadByte()
        {
            if (start == end) {
                end = stream.Read(buffer, 0, buffer.Length);
                start = 0;
                if (end <= 0) {
                    end = 0;
                    return -1;
                }
            }
            return buffer[start++];
        }

        private int Read(byte[] into, int offset, int count)
        {
            if (start == end) {
                if (count >= buffer.Length) {
                    return Math.Max(0, stream.Read(into, offset, count));
                }
                end = stream.Read(buffer, 0, buffer.Length);
                start = 0;
                if (end <= 0) {
                    end = 0;
                    return 0;
                }
            }
            int n = Math.Min(count, end - start);
            Buffer.BlockCopy(buffer, start, into, offset, n);
            start += n;
            return n;
        }

        // A line ended by LF (CR dropped) in ASCII; null at the end of the
        // stream or past `left` bytes.
        private string ReadLine(int left, ref int total)
        {
            var sb = new StringBuilder();
            while (true) {
                int b = ReadByte();
                if (b < 0 || left-- <= 0) {
                    return null;
                }
                ++total;
                if (b == '\n') {
                    if (sb.Length > 0 && sb[sb.Length - 1] == '\r') {
                        sb.Length -= 1;
                    }
                    return sb.ToString();
                }
                sb.Append((char)b);
            }
        }

        private abstract class BodyStream : Stream
        {
            public override bool CanRead
            {
                get { return true; }
            }

            public override bool CanSeek
            {
                get { return false; }
            }

            public override bool CanWrite
            {
                get { return false; }
            }

            public override long Length
            {
                get { throw new NotSupportedException(); }
            }

            public override long Position
            {
                get { throw new NotSupportedException(); }
                set { throw new NotSupportedException(); }
            }

            public override void Flush()
            {
            }

            public override long Seek(long offset, SeekOrigin origin)
            {
                throw new NotSupportedException();
            }

            public override void SetLength(long value)
            {
                throw new NotSupportedException();
            }

            public override void Write(byte[] data, int offset, int count)
            {
                throw new NotSupportedException();
            }
        }

        private sealed class FixedBody : BodyStream
        {
            private readonly HttpInput input;
            private long left;

            public FixedBody(HttpInput input, long length)
            {
                this.input = input;
                left = length;
            }

            public override int Read(byte[] into, int offset, int count)
            {
                if (left <= 0) {
                    return 0;
                }
                int n = input.Read(into, offset, (int)Math.Min(count, left));
                if (n == 0) {
                    throw new IOException("the connection ended inside the body");
                }
                left -= n;
                return n;
            }
        }

        private sealed class ChunkedBody : BodyStream
        {
            private readonly HttpInput input;
            private long left;
            private bool done;

            public ChunkedBody(HttpInput input)
            {
                this.input = input;
            }

            public override int Read(byte[] into, int offset, int count)
            {
                if (done) {
                    return 0;
                }
                if (left == 0) {
                    int total = 0;
                    string size = input.ReadLine(100, ref total);
                    if (size == null) {
                        throw new IOException("the connection ended inside a chunk size");
                    }
                    int semicolon = size.IndexOf(';');
                    if (semicolon >= 0) {
                        size = size.Substring(0, semicolon);
                    }
                    if (!long.TryParse(size.Trim(), NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture,
                                       out left) || left < 0 || left > int.MaxValue) {
                        throw new IOException("a chunk size that is not a number");
                    }
                    if (left == 0) {
                        // The trailer: header lines up to an empty one.
                        string trailer;
                        do {
                            trailer = input.ReadLine(IngestRequest.MaxHeadBytes, ref total);
                        } while (trailer != null && trailer.Length > 0);
                        done = true;
                        return 0;
                    }
                }
                int n = input.Read(into, offset, (int)Math.Min(count, left));
                if (n == 0) {
                    throw new IOException("the connection ended inside a chunk");
                }
                left -= n;
                if (left == 0) {
                    int total = 0;
                    if (input.ReadLine(2, ref total) != "") {
                        throw new IOException("a chunk not followed by CR LF");
                    }
                }
                return n;
            }
        }
    }
}
