// Real parts for the chat tests: an IRC server from the system's packages
// (ngircd) on free loopback ports with its own configuration and certificate
// in a temporary folder, and scripted viewers that talk to it.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;

namespace MirovanMusicBLL.Tests
{
    public static class Eventually
    {
        // Polls `condition` until it holds or `seconds` pass; a failed check
        // names what was waited for.
        public static void Until(Func<bool> condition, string what, double seconds = 20)
        {
            var clock = Stopwatch.StartNew();
            while (!condition()) {
                if (clock.Elapsed.TotalSeconds > seconds) {
                    throw new CheckFailed("not within " + seconds + " s: " + what);
                }
                Thread.Sleep(10);
            }
        }

        public static int FreePort()
        {
            var l = new TcpListener(IPAddress.Loopback, 0);
            l.Start();
            int port = ((IPEndPoint)l.LocalEndpoint).Port;
            l.Stop();
            return port;
        }
    }

    public sealed class IrcServer : IDisposable
    {
        public const string Program = "/usr/sbin/ngircd";

        private readonly TempFolder folder = new TempFolder();
        private Process process;

        public IrcServer()
        {
            PlainPort = Eventually.FreePort();
            TlsPort = Eventually.FreePort();
            CertificatePath = Path.Combine(folder.Path, "cert.pem");
            string key = Path.Combine(folder.Path, "key.pem");
            Run("openssl", "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout \"" + key +
                               "\" -out \"" + CertificatePath + "\"");
            File.WriteAllText(Path.Combine(folder.Path, "ngircd.conf"),
                              "[Global]\nName = irc.test\nInfo = test server\nListen = 127.0.0.1\nPorts = " + PlainPort +
                                  "\nMotdPhrase = test\n[Limits]\nMaxNickLength = 30\nMaxJoins = 0\nMaxConnectionsIP = 0\n" +
                                  "[Options]\nPAM = no\nIdent = no\nDNS = no\n[SSL]\nCertFile = " + CertificatePath +
                                  "\nKeyFile = " + key + "\nPorts = " + TlsPort + "\n");
            Start();
        }

        public int PlainPort { get; private set; }
        public int TlsPort { get; private set; }
        public string CertificatePath { get; private set; }
        public readonly StringBuilder Output = new StringBuilder();

        public void Start()
        {
            var info = new ProcessStartInfo(Program, "-n -f \"" + Path.Combine(folder.Path, "ngircd.conf") + "\"") {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            process = Process.Start(info);
            process.OutputDataReceived += (s, e) => {
                lock (Output) {
                    Output.AppendLine(e.Data);
                }
            };
            process.ErrorDataReceived += (s, e) => {
                lock (Output) {
                    Output.AppendLine(e.Data);
                }
            };
            process.BeginOutputReadLine();
            process.BeginErrorReadLine();
            Eventually.Until(() => Accepts(PlainPort) && Accepts(TlsPort) || process.HasExited,
                       "ngircd listens on 127.0.0.1:" + PlainPort);
            if (process.HasExited) {
                throw new CheckFailed("ngircd ended at once: " + Output);
            }
        }

        // Ends the server at once, as a crash would.
        public void Kill()
        {
            if (process != null && !process.HasExited) {
                process.Kill();
                process.WaitForExit();
            }
            process = null;
        }

        public void Dispose()
        {
            Kill();
            folder.Dispose();
        }

        private static bool Accepts(int port)
        {
            try {
                using (var c = new TcpClient()) {
                    c.Connect(IPAddress.Loopback, port);
                    return true;
                }
            } catch (SocketException) {
                return false;
            }
        }

        public static void Run(string program, string arguments)
        {
            var info = new ProcessStartInfo(program, arguments) {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            using (Process p = Process.Start(info)) {
                string err = p.StandardError.ReadToEnd();
                p.StandardOutput.ReadToEnd();
                p.WaitForExit();
                if (p.ExitCode != 0) {
                    throw new CheckFailed(program + " failed: " + err);
                }
            }
        }
    }

    // A scripted viewer: logs in, joins the channel, says lines, and keeps
    // what the channel says to it.
    public sealed class IrcViewer : IDisposable
    {
        private readonly TcpClient client = new TcpClient();
        private readonly NetworkStream stream;
        private readonly Thread reader;
        private readonly List<string> heard = new List<string>();
        private readonly string channel;
        private bool welcomed;
        private bool joined;

        public IrcViewer(int port, string nick, string channel)
        {
            Nick = nick;
            this.channel = channel;
            client.Connect(IPAddress.Loopback, port);
            client.NoDelay = true;
            stream = client.GetStream();
            reader = new Thread(Read) { IsBackground = true, Name = "test viewer " + nick };
            reader.Start();
            Send("NICK " + nick);
            Send("USER " + nick + " 0 * :" + nick);
            Eventually.Until(() => Flag(ref welcomed), nick + " is welcomed");
            Send("JOIN " + channel);
            Eventually.Until(() => Flag(ref joined), nick + " joins " + channel);
        }

        public string Nick { get; private set; }

        // Told each PRIVMSG text of the channel as it arrives, on the
        // viewer's thread.
        public Action<string> OnMessage { get; set; }

        public void Say(string text)
        {
            Send("PRIVMSG " + channel + " :" + text);
        }

        public void Send(string line)
        {
            SendRaw(Encoding.UTF8.GetBytes(line + "\r\n"));
        }

        public void SendRaw(byte[] bytes)
        {
            lock (stream) {
                stream.Write(bytes, 0, bytes.Length);
            }
        }

        // The PRIVMSG texts of the channel this viewer has heard.
        public List<string> Heard()
        {
            lock (heard) {
                return new List<string>(heard);
            }
        }

        public bool HasHeard(string text)
        {
            return Heard().Contains(text);
        }

        public void Dispose()
        {
            client.Close();
            reader.Join(TimeSpan.FromSeconds(5));
        }

        private bool Flag(ref bool flag)
        {
            lock (heard) {
                return flag;
            }
        }

        private void Read()
        {
            try {
                var lines = new Chat.LineReader(stream, 8192);
                string line;
                while ((line = lines.ReadLine()) != null) {
                    string error;
                    Chat.IrcLine l = Chat.IrcLine.Parse(line, out error);
                    if (l == null) {
                        continue;
                    }
                    lock (heard) {
                        if (l.Command == "001") {
                            welcomed = true;
                        } else if (l.Command == "JOIN" && l.Nick == Nick) {
                            joined = true;
                        } else if (l.Command == "PRIVMSG" && l.Params.Count == 2) {
                            heard.Add(l.Params[1]);
                        }
                    }
                    Action<string> on = OnMessage;
                    if (on != null && l.Command == "PRIVMSG" && l.Params.Count == 2) {
                        on(l.Params[1]);
                    }
                    if (l.Command == "PING") {
                        Send("PONG :" + l.Param(0));
                    }
                }
            } catch (Exception) {
                // The test closed the connection.
            }
        }
    }
}
