// The local ingest endpoint: HTTP on the loopback address only, for the chat
// tools a streamer already runs. Each request must carry the token; its body
// is one JSON chat message or one a line, read as it arrives, and the answer
// is one JSON line per message once the engine has decided it and kept it.
// component/README.md describes the protocol.
//
// No client holds the door: one thread accepts and reads every request head
// (HeadReader), each within a deadline and a byte limit, with a bound on the
// heads waiting at once, per address and in all (the oldest waiting head
// gives way to a new connection). Only a whole head reaches a connection
// thread, of which MaxConnections serve at once; so a client that sends
// slowly or not at all costs a socket for a few seconds, never a slot.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json;

namespace MirovanMusicBLL.Ingest
{
    public sealed class IngestServer : IDisposable
    {
        // Connections served at once; more are refused with 503.
        public const int MaxConnections = 16;
        // Request heads read at once, in all and from one address; a new
        // connection beyond them takes the place of the oldest.
        public const int MaxWaitingHeads = 256;
        public const int MaxWaitingHeadsPerAddress = 128;
        // The time a client has to send its whole request head.
        public static readonly TimeSpan HeadDeadline = TimeSpan.FromSeconds(5);
        // Shortest token accepted.
        public const int MinTokenLength = 16;

        private static readonly Encoding Utf8 = new UTF8Encoding(false);
        private static readonly TimeSpan ReceiptTimeout = TimeSpan.FromSeconds(30);

        private readonly TcpListener listener;
        private readonly string token;
        private readonly Action<ChatLine, Action<Receipt>> post;
        private readonly Action<string> log;
        private readonly object sync = new object();
        private readonly HashSet<Socket> clients = new HashSet<Socket>();
        private readonly List<Thread> threads = new List<Thread>();
        private Thread acceptor;
        private HeadReader heads;
        private bool stopping;

        // `post` hands a message to the room's engine and calls back with
        // its receipt. Throws ArgumentException for an address that is not
        // loopback or a token shorter than MinTokenLength.
        public IngestServer(IPAddress address, int port, string token, Action<ChatLine, Action<Receipt>> post,
                            Action<string> log)
        {
            if (address == null || !IPAddress.IsLoopback(address)) {
                throw new ArgumentException("the ingest endpoint listens on the loopback address only", "address");
            }
            if (token == null || token.Length < MinTokenLength) {
                throw new ArgumentException("the ingest token must have at least 16 characters", "token");
            }
            if (post == null) {
                throw new ArgumentNullException("post");
            }
            listener = new TcpListener(address, port);
            this.token = token;
            this.post = post;
            this.log = log ?? (line => { });
        }

        // The port listened on (the one chosen when 0 was asked for).
        public int Port { get; private set; }

        public void Start()
        {
            listener.Start();
            Port = ((IPEndPoint)listener.LocalEndpoint).Port;
            heads = new HeadReader(listener.Server, IngestRequest.MaxHeadBytes, HeadDeadline, MaxWaitingHeads,
                                   MaxWaitingHeadsPerAddress, Serve, IsStopping, log);
            acceptor = new Thread(heads.Run) { IsBackground = true, Name = "MirovanMusic ingest" };
            acceptor.Start();
            log(string.Format(CultureInfo.InvariantCulture, "Ingest: listening on http://127.0.0.1:{0}{1}.", Port,
                              IngestRequest.ChatPath));
        }

        // Stops listening, closes every connection and joins the threads.
        public bool Stop(TimeSpan timeout)
        {
            List<Thread> joined;
            lock (sync) {
                stopping = true;
                foreach (Socket c in clients) {
                    c.Close();
                }
                joined = new List<Thread>(threads);
            }
            try {
                listener.Stop();
            } catch (SocketException) {
            }
            var deadline = DateTime.UtcNow + timeout;
            bool ended = acceptor == null || acceptor.Join(timeout);
            foreach (Thread t in joined) {
                TimeSpan left = deadline - DateTime.UtcNow;
                ended &= t.Join(left > TimeSpan.Zero ? left : TimeSpan.Zero);
            }
            return ended;
        }

        public void Dispose()
        {
            Stop(TimeSpan.FromSeconds(2));
        }

        // A whole head read by the head reader: served on a thread of its own
        // when a slot is free, else refused with 503. `head` holds the bytes
        // read so far (the head and maybe the start of the body).
        private void Serve(Socket socket, byte[] head, int length)
        {
            lock (sync) {
                if (stopping) {
                    socket.Close();
                    return;
                }
                threads.RemoveAll(t => !t.IsAlive);
                if (clients.Count >= MaxConnections) {
                    log("Ingest: refused a request (503, " + MaxConnections + " requests are being served).");
                    using (var s = new NetworkStream(socket, true)) {
                        s.WriteTimeout = 1000;
                        Refuse(s, 503, "too many connections");
                    }
                    return;
                }
                clients.Add(socket);
                var thread = new Thread(() => Serve(socket, new HeadThenSocket(head, length, socket))) {
                    IsBackground = true, Name = "MirovanMusic ingest connection" };
                threads.Add(thread);
                thread.Start();
            }
        }

        private void Serve(Socket socket, Stream stream)
        {
            try {
                socket.NoDelay = true;
                // A client that stops sending is dropped, not waited for.
                socket.ReceiveTimeout = 30000;
                socket.SendTimeout = 30000;
                var input = new HttpInput(stream);
                List<string> lines = input.ReadHead(IngestRequest.MaxHeadBytes);
                if (lines == null && input.NothingSent) {
                    return;
                }
                if (lines == null) {
                    log("Ingest: refused a request (431, the head is missing or longer than 8 KB).");
                    Refuse(stream, 431, "request head missing or longer than 8 KB");
                    return;
                }
                string error;
                IngestHead head = IngestRequest.ParseHead(lines, out error);
                if (head == null) {
                    log("Ingest: refused a request (400, " + error + ").");
                    Refuse(stream, 400, error);
                    return;
                }
                IngestDecision decision = IngestRequest.Decide(head, token);
                if (!decision.Passes) {
                    log("Ingest: refused a request (" + decision.Status.ToString(CultureInfo.InvariantCulture) + ", " +
                        decision.Reason + ").");
                    Refuse(stream, decision.Status, decision.Reason);
                    return;
                }
                string expect;
                if (head.Headers.TryGetValue("Expect", out expect) &&
                    expect.Equals("100-continue", StringComparison.OrdinalIgnoreCase)) {
                    Write(stream, "HTTP/1.1 100 Continue\r\n\r\n");
                }
                Write(stream, "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson; charset=utf-8\r\n" +
                              "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                ServeBody(input.Body(head), stream);
                Write(stream, "0\r\n\r\n");
            } catch (Exception e) {
                if (!IsStopping()) {
                    log(LogText.Sentence("Ingest: a connection ended: " + e.Message));
                }
            } finally {
                lock (sync) {
                    clients.Remove(socket);
                }
                socket.Close();
            }
        }

        private void ServeBody(Stream body, Stream output)
        {
            var reader = new LineReader(body, IngestRequest.MaxLineBytes, true);
            int number = 0;
            int skipped = 0;
            string line;
            while ((line = reader.ReadLine()) != null || reader.Skipped != skipped) {
                if (reader.Skipped != skipped) {
                    number += reader.Skipped - skipped;
                    skipped = reader.Skipped;
                    Chunk(output, Answer(number, "longer than 4096 bytes", null));
                }
                if (line == null) {
                    break;
                }
                ++number;
                if (line.Trim().Length == 0) {
                    continue;
                }
                string error;
                ChatLine message = IngestRequest.ParseMessage(line, out error);
                if (message == null) {
                    Chunk(output, Answer(number, error, null));
                    continue;
                }
                Receipt receipt = null;
                using (var decided = new ManualResetEventSlim(false)) {
                    post(message, r => {
                        receipt = r;
                        decided.Set();
                    });
                    if (!decided.Wait(ReceiptTimeout)) {
                        Chunk(output, Answer(number, "not decided in time; the outcome is unknown", null));
                        continue;
                    }
                }
                Chunk(output, Answer(number, null, receipt));
            }
        }

        // The answer line of one message.
        public static string Answer(int number, string error, Receipt r)
        {
            var o = new Dictionary<string, object> { { "line", number } };
            if (error != null) {
                o["error"] = error;
            } else if (!r.Handled) {
                o["error"] = "song requests stopped before the message was decided";
            } else {
                o["saved"] = r.Saved;
                if (r.Outcome != null) {
                    o["result"] = r.Outcome.Result.ToString();
                    o["accepted"] = r.Outcome.Accepted;
                    if (r.Outcome.Accepted) {
                        o["place"] = r.Outcome.Position;
                    }
                }
                if (r.Replies.Count > 0) {
                    o["reply"] = string.Join(" / ", r.Replies);
                }
            }
            return JsonConvert.SerializeObject(o) + "\n";
        }

        public static void Refuse(Stream stream, int status, string reason)
        {
            string body = JsonConvert.SerializeObject(new Dictionary<string, string> { { "error", reason } }) + "\n";
            byte[] bytes = Utf8.GetBytes(body);
            try {
                Write(stream, string.Format(CultureInfo.InvariantCulture,
                                            "HTTP/1.1 {0} {1}\r\nContent-Type: application/json; charset=utf-8\r\n" +
                                                "Content-Length: {2}\r\nConnection: close\r\n\r\n",
                                            status, StatusText(status), bytes.Length));
                stream.Write(bytes, 0, bytes.Length);
            } catch (IOException) {
            }
        }

        private static void Chunk(Stream stream, string text)
        {
            byte[] bytes = Utf8.GetBytes(text);
            Write(stream, bytes.Length.ToString("x", CultureInfo.InvariantCulture) + "\r\n");
            stream.Write(bytes, 0, bytes.Length);
            Write(stream, "\r\n");
            stream.Flush();
        }

        private static void Write(Stream stream, string ascii)
        {
            byte[] bytes = Encoding.ASCII.GetBytes(ascii);
            stream.Write(bytes, 0, bytes.Length);
        }

        private static string StatusText(int status)
        {
            switch (status) {
            case 400:
                return "Bad Request";
            case 401:
                return "Unauthorized";
            case 404:
                return "Not Found";
            case 405:
                return "Method Not Allowed";
            case 411:
                return "Length Required";
            case 413:
                return "Payload Too Large";
            case 408:
                return "Request Timeout";
            case 431:
                return "Request Header Fields Too Large";
            case 503:
                return "Service Unavailable";
            default:
                return "Error";
            }
        }

        private bool IsStopping()
        {
            lock (sync) {
                return stopping;
            }
        }
    }
}
