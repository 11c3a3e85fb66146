// One connection to a player's JSON control channel: commands go out as
// {"command": [...], "request_id": n}, each reply is matched to its request
// by that number, and events are handed to the owner as they come. A line
// that is not JSON is logged and skipped. When the player goes away every
// waiting request fails and Closed is raised once.
using System;
using System.Collections.Generic;
using System.IO;
using System.IO.Pipes;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using Newtonsoft.Json;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Player
{
    public sealed class MpvCommandException : Exception
    {
        public MpvCommandException(string message) : base(message)
        {
        }
    }

    public sealed class MpvConnection : IDisposable
    {
        private sealed class Pending
        {
            public readonly ManualResetEvent Done = new ManualResetEvent(false);
            public JObject Reply;
        }

        // Longest line accepted from the player; longer ones are dropped.
        private const int MaxLineBytes = 1 << 20;

        private readonly Socket socket;
        private readonly Stream stream;
        private readonly object writeLock = new object();
        private readonly object pendingLock = new object();
        private readonly Dictionary<long, Pending> pending = new Dictionary<long, Pending>();
        private readonly Action<JObject> onEvent;
        private readonly Action<string> log;
        private readonly Thread reader;
        private long nextId;
        private volatile bool closed;
        private int closedRaised;

        private MpvConnection(Socket socket, Stream stream, Action<JObject> onEvent, Action onClosed,
                              Action<string> log)
        {
            this.socket = socket;
            this.stream = stream;
            this.onEvent = onEvent ?? (e => { });
            Closed = onClosed ?? (() => { });
            this.log = log ?? (l => { });
            reader = new Thread(Read) { IsBackground = true, Name = "MirovanMusic player channel" };
            reader.Start();
        }

        private Action Closed { get; set; }

        public bool IsClosed
        {
            get { return closed; }
        }

        // Connects to the player's server at `address` (a socket path, or a
        // pipe name on Windows), trying until `timeout` while the player
        // starts. onEvent and onClosed run on the connection's thread.
        public static MpvConnection Connect(string address, TimeSpan timeout, Action<JObject> onEvent,
                                            Action onClosed, Action<string> log, Func<bool> giveUp)
        {
            DateTime deadline = DateTime.UtcNow + timeout;
            while (true) {
                try {
                    if (Environment.OSVersion.Platform == PlatformID.Win32NT) {
                        var pipe = new NamedPipeClientStream(".", address, PipeDirection.InOut);
                        pipe.Connect(100);
                        return new MpvConnection(null, pipe, onEvent, onClosed, log);
                    }
                    var socket = new Socket(AddressFamily.Unix, SocketType.Stream, ProtocolType.Unspecified);
                    try {
                        socket.Connect(new UnixSocketEndPoint(address));
                    } catch (Exception) {
                        socket.Close();
                        throw;
                    }
                    return new MpvConnection(socket, new NetworkStream(socket, true), onEvent, onClosed, log);
                } catch (Exception e) {
                    if (!(e is SocketException || e is IOException || e is TimeoutException)) {
                        throw;
                    }
                    if (DateTime.UtcNow > deadline || (giveUp != null && giveUp())) {
                        throw new IOException("player control channel " + address + " not reachable: " + e.Message);
                    }
                    Thread.Sleep(20);
                }
            }
        }

        // Sends a command and waits for its reply's "data". Throws
        // TimeoutException when no reply comes in time, IOException when the
        // player has gone, MpvCommandException when it refused the command.
        public JToken Request(TimeSpan timeout, params object[] command)
        {
            var p = new Pending();
            long id;
            lock (pendingLock) {
                if (closed) {
                    throw new IOException("player control channel closed");
                }
                id = ++nextId;
                pending.Add(id, p);
            }
            try {
                byte[] line = Encoding.UTF8.GetBytes(
                    JsonConvert.SerializeObject(new Dictionary<string, object> { { "command", command },
                                                                                 { "request_id", id } }) +
                    "\n");
                lock (writeLock) {
                    stream.Write(line, 0, line.Length);
                    stream.Flush();
                }
                if (!p.Done.WaitOne(timeout)) {
                    throw new TimeoutException("no answer to " + command[0] + " within " + timeout.TotalSeconds +
                                               " s");
                }
                if (p.Reply == null) {
                    throw new IOException("player control channel closed");
                }
                string error = (string)p.Reply["error"];
                if (error != "success") {
                    throw new MpvCommandException(command[0] + ": " + error);
                }
                return p.Reply["data"];
            } catch (ObjectDisposedException) {
                throw new IOException("player control channel closed");
            } finally {
                lock (pendingLock) {
                    pending.Remove(id);
                }
                p.Done.Close();
            }
        }

        public void Dispose()
        {
            Close();
            if (Thread.CurrentThread != reader) {
                reader.Join(TimeSpan.FromSeconds(2));
            }
        }

        private void Close()
        {
            closed = true;
            try {
                if (socket != null) {
                    socket.Shutdown(SocketShutdown.Both);
                }
            } catch (SocketException) {
            } catch (ObjectDisposedException) {
            }
            stream.Close();
            lock (pendingLock) {
                foreach (Pending p in pending.Values) {
                    p.Done.Set();
                }
            }
        }

        private void Read()
        {
            try {
                var buffer = new byte[8192];
                var line = new MemoryStream();
                bool dropping = false;
                while (true) {
                    int n = stream.Read(buffer, 0, buffer.Length);
                    if (n <= 0) {
                        break;
                    }
                    int start = 0;
                    for (int i = 0; i < n; ++i) {
                        if (buffer[i] != (byte)'\n') {
                            continue;
                        }
                        if (!dropping) {
                            line.Write(buffer, start, i - start);
                            Dispatch(line.ToArray());
                        }
                        line.SetLength(0);
                        dropping = false;
                        start = i + 1;
                    }
                    if (!dropping) {
                        line.Write(buffer, start, n - start);
                        if (line.Length > MaxLineBytes) {
                            log("control channel: a line over " + MaxLineBytes + " bytes dropped");
                            line.SetLength(0);
                            dropping = true;
                        }
                    }
                }
            } catch (Exception e) {
                if (!(e is IOException || e is ObjectDisposedException || e is SocketException)) {
                    log("control channel: reading stopped by an error: " + e.Message);
                }
            } finally {
                Close();
                if (Interlocked.Exchange(ref closedRaised, 1) == 0) {
                    try {
                        Closed();
                    } catch (Exception e) {
                        log("control channel: " + e.Message);
                    }
                }
            }
        }

        private void Dispatch(byte[] bytes)
        {
            JObject message;
            try {
                message = JObject.Parse(new UTF8Encoding(false, false).GetString(bytes));
            } catch (JsonException) {
                log("control channel: a line that is not JSON skipped");
                return;
            }
            JToken id = message["request_id"];
            if (id != null && id.Type == JTokenType.Integer && message["event"] == null) {
                lock (pendingLock) {
                    Pending p;
                    if (pending.TryGetValue((long)id, out p)) {
                        p.Reply = message;
                        p.Done.Set();
                    }
                }
                return;
            }
            if (message["event"] != null) {
                try {
                    onEvent(message);
                } catch (Exception e) {
                    log("control channel: an event handler failed: " + e.Message);
                }
            }
        }
    }
}
