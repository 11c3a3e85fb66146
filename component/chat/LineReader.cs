// Splits a byte stream into protocol lines: LF ends a line, a CR before it is
// dropped, bytes are decoded as UTF-8 with invalid sequences replaced (never
// an exception). A line longer than the limit is skipped whole and counted.
using System;
using System.IO;
using System.Text;

namespace MirovanMusicBLL.Chat
{
    public sealed class LineReader
    {
        private static readonly Encoding Utf8 = new UTF8Encoding(false, false);

        private readonly Stream stream;
        private readonly int maxBytes;
        private readonly byte[] buffer = new byte[4096];
        private readonly byte[] line;
        private int bufferStart;
        private int bufferEnd;
        private int lineLength;
        private bool overlong;

        private readonly bool lastLineWithoutEnd;

        // lastLineWithoutEnd: a last line without LF counts as a line (a
        // body that ends there), else it is dropped (a connection that broke
        // off inside it).
        public LineReader(Stream stream, int maxBytes, bool lastLineWithoutEnd = false)
        {
            this.lastLineWithoutEnd = lastLineWithoutEnd;
            if (stream == null) {
                throw new ArgumentNullException("stream");
            }
            this.stream = stream;
            this.maxBytes = maxBytes;
            line = new byte[maxBytes];
        }

        // Lines skipped for being longer than the limit.
        public int Skipped { get; private set; }

        // The next line, or null at the end of the stream.
        public string ReadLine()
        {
            while (true) {
                while (bufferStart < bufferEnd) {
                    byte b = buffer[bufferStart++];
                    if (b == (byte)'\n') {
                        bool skip = overlong;
                        int length = lineLength;
                        overlong = false;
                        lineLength = 0;
                        if (skip) {
                            ++Skipped;
                            continue;
                        }
                        if (length > 0 && line[length - 1] == (byte)'\r') {
                            --length;
                        }
                        return Utf8.GetString(line, 0, length);
                    }
                    if (overlong) {
                        continue;
                    }
                    if (lineLength == maxBytes) {
                        overlong = true;
                        continue;
                    }
                    line[lineLength++] = b;
                }
                int read = stream.Read(buffer, 0, buffer.Length);
                if (read <= 0) {
                    if (lastLineWithoutEnd && (lineLength > 0 || overlong)) {
                        buffer[0] = (byte)'\n';
                        bufferStart = 0;
                        bufferEnd = 1;
                        continue;
                    }
                    return null;
                }
                bufferStart = 0;
                bufferEnd = read;
            }
        }
    }
}
