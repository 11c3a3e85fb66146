// The door of the ingest endpoint, on one thread: accepts connections and
// reads their request heads side by side (Socket.Select), so that a client
// that sends slowly, or nothing, holds no connection thread. A head must be
// whole (up to its empty line) within the deadline and the byte limit; the
// heads waiting at once are bounded per address and in all, and a new
// connection beyond a bound takes the place of the oldest waiting one, so a
// client that sends its head at once always gets through. A whole head is
// handed on with the socket.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;

namespace MirovanMusicBLL.Ingest
{
    public sealed class HeadReader
    {
        private static readonly TimeSpan LogInterval = TimeSpan.FromSeconds(10);

        private readonly Socket listener;
        private readonly int maxBytes;
        private readonly TimeSpan deadline;
        private readonly int maxWaiting;
        private readonly int maxPerAddress;
        private readonly Action<Socket, byte[], int> handOn;
        private readonly Func<bool> stopping;
        private readonly Action<string> log;
        private readonly LinkedList<Waiting> waiting = new LinkedList<Waiting>();
        private readonly Dictionary<IPAddress, int> perAddress = new Dictionary<IPAddress, int>();
        private readonly Stopwatch clock = Stopwatch.StartNew();
        private TimeSpan? loggedAt;
        private int dropped;

        // handOn(socket, bytes, length): a whole head (and whatever followed
        // it) read from the socket, which is the receiver's from then on.
        public HeadReader(Socket listener, int maxBytes, TimeSpan deadline, int maxWaiting, int maxPerAddress,
                          Action<Socket, byte[], int> handOn, Func<bool> stopping, Action<string> log)
        {
            this.listener = listener;
            this.maxBytes = maxBytes;
            this.deadline = deadline;
            this.maxWaiting = maxWaiting;
            this.maxPerAddress = maxPerAddress;
            this.handOn = handOn;
            this.stopping = stopping;
            this.log = log ?? (line => { });
        }

        public void Run()
        {
            try {
                while (!stopping()) {
                    var readable = new List<Socket> { listener };
                    foreach (Waiting w in waiting) {
                        readable.Add(w.Socket);
                    }
                    try {
                        Socket.Select(readable, null, null, WaitMicroseconds());
                    } catch (ObjectDisposedException) {
                        return;
                    } catch (SocketException) {
                        if (stopping()) {
                            return;
                        }
                        // A socket closed under the wait: the next round
                        // looks again without it.
                        DropClosed();
                        continue;
                    }
                    foreach (Socket s in readable) {
                        if (s == listener) {
                            if (!Accept()) {
                                return;
                            }
                        } else {
                            Read(s);
                        }
                    }
                    Expire();
                }
            } catch (Exception e) {
                // Nothing may leave this thread: it would end the host.
                if (!stopping()) {
                    log(Requests.LogText.Sentence("Ingest stopped accepting by an error: " + e.Message));
                }
            } finally {
                foreach (Waiting w in waiting) {
                    w.Socket.Close();
                }
                waiting.Clear();
            }
        }

        // False once the listener is closed.
        private bool Accept()
        {
            Socket s;
            try {
                s = listener.Accept();
            } catch (ObjectDisposedException) {
                return false;
            } catch (SocketException) {
                return !stopping();
            }
            var remote = (IPEndPoint)s.RemoteEndPoint;
            if (!IPAddress.IsLoopback(remote.Address)) {
                log("Ingest: refused a connection from " + remote.Address + ".");
                s.Close();
                return true;
            }
            int count;
            perAddress.TryGetValue(remote.Address, out count);
            if (count >= maxPerAddress) {
                Drop(Oldest(remote.Address), "too many waiting from one address");
            } else if (waiting.Count >= maxWaiting) {
                Drop(waiting.First.Value, "too many waiting");
            }
            waiting.AddLast(new Waiting { Socket = s, Address = remote.Address, Bytes = new byte[maxBytes],
                                          Until = clock.Elapsed + deadline });
            perAddress[remote.Address] = (perAddress.TryGetValue(remote.Address, out count) ? count : 0) + 1;
            return true;
        }

        private void Read(Socket s)
        {
            Waiting w = Find(s);
            if (w == null) {
                return;
            }
            int read;
            try {
                int room = w.Bytes.Length - w.Length;
                read = room == 0 ? 0 : s.Receive(w.Bytes, w.Length, Math.Min(room, Math.Max(1, s.Available)),
                                                 SocketFlags.None);
            } catch (SocketException) {
                read = 0;
            } catch (ObjectDisposedException) {
                read = 0;
            }
            if (read <= 0) {
                Remove(w);
                s.Close();
                return;
            }
            int from = w.Length;
            w.Length += read;
            // Blank lines before the request line are allowed; they are no
            // end of a head.
            if (w.Started == 0) {
                int skip = 0;
                while (skip < w.Length && (w.Bytes[skip] == '\r' || w.Bytes[skip] == '\n')) {
                    ++skip;
                }
                if (skip > 0) {
                    Buffer.BlockCopy(w.Bytes, skip, w.Bytes, 0, w.Length - skip);
                    w.Length -= skip;
                    from = 0;
                }
                w.Started = w.Length > 0 ? 1 : 0;
            }
            if (HeadEnds(w.Bytes, Math.Max(0, from - 3), w.Length)) {
                Remove(w);
                handOn(s, w.Bytes, w.Length);
                return;
            }
            if (w.Length == w.Bytes.Length) {
                Remove(w);
                log("Ingest: refused a request (431, the head is longer than 8 KB).");
                Answer(s, 431, "request head longer than 8 KB");
            }
        }

        // An empty line: LF LF, or CR LF CR LF, at or after `from`.
        private static bool HeadEnds(byte[] b, int from, int length)
        {
            for (int i = from; i < length; ++i) {
                if (b[i] != '\n') {
                    continue;
                }
                if (i + 1 < length && b[i + 1] == '\n') {
                    return true;
                }
                if (i + 2 < length && b[i + 1] == '\r' && b[i + 2] == '\n') {
                    return true;
                }
            }
            return false;
        }

        private void Expire()
        {
            TimeSpan now = clock.Elapsed;
            while (waiting.Count > 0 && waiting.First.Value.Until <= now) {
                Waiting w = waiting.First.Value;
                Remove(w);
                if (w.Length == 0) {
                    w.Socket.Close();
                    Count("no request within the deadline");
                } else {
                    Count("no whole request head within the deadline");
                    Answer(w.Socket, 408, "the request head did not arrive in time");
                }
            }
        }

        private void Drop(Waiting w, string why)
        {
            if (w == null) {
                return;
            }
            Remove(w);
            w.Socket.Close();
            Count(why);
        }

        // Clients dropped at the door are logged together, once in a while.
        private void Count(string why)
        {
            ++dropped;
            TimeSpan now = clock.Elapsed;
            if (loggedAt.HasValue && now - loggedAt.Value < LogInterval) {
                return;
            }
            loggedAt = now;
            log(string.Format(CultureInfo.InvariantCulture,
                              "Ingest: a client was dropped before its request ({0}); {1} so far.", why, dropped));
        }

        private void DropClosed()
        {
            var closed = new List<Waiting>();
            foreach (Waiting w in waiting) {
                try {
                    if (w.Socket.Handle == IntPtr.Zero) {
                        closed.Add(w);
                    }
                } catch (ObjectDisposedException) {
                    closed.Add(w);
                }
            }
            foreach (Waiting w in closed) {
                Remove(w);
            }
        }

        private static void Answer(Socket s, int status, string reason)
        {
            try {
                using (var stream = new NetworkStream(s, true)) {
                    stream.WriteTimeout = 1000;
                    IngestServer.Refuse(stream, status, reason);
                }
            } catch (Exception) {
                s.Close();
            }
        }

        private int WaitMicroseconds()
        {
            TimeSpan wait = TimeSpan.FromMilliseconds(250);
            if (waiting.Count > 0) {
                TimeSpan left = waiting.First.Value.Until - clock.Elapsed;
                if (left < wait) {
                    wait = left;
                }
            }
            return Math.Max(1000, (int)(wait.TotalMilliseconds * 1000));
        }

        private Waiting Find(Socket s)
        {
            foreach (Waiting w in waiting) {
                if (w.Socket == s) {
                    return w;
                }
            }
            return null;
        }

        private Waiting Oldest(IPAddress address)
        {
            foreach (Waiting w in waiting) {
                if (w.Address.Equals(address)) {
                    return w;
                }
            }
            return null;
        }

        private void Remove(Waiting w)
        {
            if (!waiting.Remove(w)) {
                return;
            }
            int count;
            if (perAddress.TryGetValue(w.Address, out count)) {
                if (count <= 1) {
                    perAddress.Remove(w.Address);
                } else {
                    perAddress[w.Address] = count - 1;
                }
            }
        }

        private sealed class Waiting
        {
            public Socket Socket;
            public IPAddress Address;
            public byte[] Bytes;
            public int Length;
            public int Started;
            public TimeSpan Until;
        }
    }

    // A connection's bytes: those already read with its head, then the
    // socket's.
    public sealed class HeadThenSocket : Stream
    {
        private readonly byte[] head;
        private readonly int length;
        private readonly NetworkStream rest;
        private int at;

        public HeadThenSocket(byte[] head, int length, Socket socket)
        {
            this.head = head;
            this.length = length;
            rest = new NetworkStream(socket, false);
        }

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
            get { return true; }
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

        public override int Read(byte[] buffer, int offset, int count)
        {
            if (at < length) {
                int n = Math.Min(count, length - at);
                Buffer.BlockCopy(head, at, buffer, offset, n);
                at += n;
                return n;
            }
            return rest.Read(buffer, offset, count);
        }

        public override void Write(byte[] buffer, int offset, int count)
        {
            rest.Write(buffer, offset, count);
        }

        public override void Flush()
        {
            rest.Flush();
        }

        public override long Seek(long offset, SeekOrigin origin)
        {
            throw new NotSupportedException();
        }

        public override void SetLength(long value)
        {
            throw new NotSupportedException();
        }

        protected override void Dispose(bool disposing)
        {
            if (disposing) {
                rest.Dispose();
            }
            base.Dispose(disposing);
        }
    }
}
