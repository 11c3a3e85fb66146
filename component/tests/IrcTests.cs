// The component in a real IRC channel: ngircd on loopback, scripted viewers,
// the room's runner as "start" makes it.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using MirovanMusicBLL.Chat;
using MirovanMusicBLL.State;

namespace MirovanMusicBLL.Tests
{
    public static class IrcTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("requests, replies and commands in a channel", RequestsAndCommands));
            cases.Add(Case("trust from the server: impostors and channel operators", Impostors));
            cases.Add(Case("TLS with the server's own certificate", Tls));
            cases.Add(Case("the server restarted after 5 s loses nothing", ServerRestart));
            cases.Add(Case("invalid UTF-8, over-long lines and a flood", HostileLines));
            cases.Add(Case("the platform's tags: display names and bits as gifts", PlatformTags));
            cases.Add(Case("a server that never welcomes is left and tried again", NoWelcome));
            cases.Add(Case("an IRCv3 server's accounts: the account tag, account-notify", Ircv3Accounts));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("irc: " + name, a);
        }

        private static object Settings(params string[] moderators)
        {
            return new Dictionary<string, object> {
                { "irc_nick", "mirovanbot" }, { "moderators", moderators }, { "replies", true },
            };
        }

        // The streamer (the channel's name) opens the channel and so runs it;
        // the settings file lists mod1, whose nick the server vouches for
        // nothing, and the streamer makes helper a channel operator.
        private static void RequestsAndCommands()
        {
            using (var server = new IrcServer())
            using (var streamer = new IrcViewer(server.PlainPort, "room", "#room"))
            using (var room = new LiveRoom("irc://127.0.0.1:" + server.PlainPort + "/#room", Settings("mod1")))
            using (var ann = new IrcViewer(server.PlainPort, "ann", "#room"))
            using (var bob = new IrcViewer(server.PlainPort, "bob", "#room"))
            using (var mod = new IrcViewer(server.PlainPort, "mod1", "#room"))
            using (var helper = new IrcViewer(server.PlainPort, "helper", "#room")) {
                Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "the component joins the channel");
                streamer.Send("MODE #room +o helper");
                ann.Say("点歌 晴天");
                Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《晴天》，马上播放"), "ann hears her request accepted");
                Eventually.Until(() => room.Line().Contains("【正在播放】《晴天》· ann点播"), "the line shows it");
                bob.Say("点歌 夜航");
                bob.Say("点歌 不存在的歌");
                ann.Say("点歌 海边的风");
                Eventually.Until(() => bob.HasHeard("@bob × 曲库里没有《不存在的歌》"), "a refusal with its reason");
                Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《海边的风》，排第 2 位"), "the place in the queue");
                bob.Say("清空歌单");
                mod.Say("顶歌 2");
                helper.Say("顶歌 2");
                Eventually.Until(() => bob.HasHeard("@helper 《海边的风》移到了第 1 位"), "a channel operator's command");
                Check.Equal("海边的风,夜航", room.Queue(), "a viewer cannot clear, a listed nick cannot move");
                Check.Equal(1, room.Logged("Command by mod1 refused"), "the listed nick is refused in the log");
                bob.Say("我的点歌");
                Eventually.Until(() => bob.HasHeard("@bob bob：第 2 位《夜航》"), "my requests");
                ann.Say("当前歌曲");
                Eventually.Until(() => ann.HasHeard("@ann 正在播放《晴天》 - 林远（ann 点的）"), "now playing");
                streamer.Say("清空歌单");
                Eventually.Until(() => ann.HasHeard("@room 歌单已清空（2 首）"), "the streamer clears the queue");
                Check.Equal("", room.Queue(), "the queue is empty");
                Check.Equal(1, room.Logged("Command by bob refused"), "bob's command is refused in the log");
            }
        }

        // The streamer is offline: a viewer who takes the streamer's nick
        // (the channel's name) or a listed moderator's nick is nobody; the
        // channel operator's commands pass, under a new nick too, and a
        // taken-away operator status takes them away.
        private static void Impostors()
        {
            using (var server = new IrcServer())
            using (var boss = new IrcViewer(server.PlainPort, "boss", "#room"))
            using (var room = new LiveRoom("irc://127.0.0.1:" + server.PlainPort + "/#room", Settings("mod1")))
            using (var fake = new IrcViewer(server.PlainPort, "room", "#room"))
            using (var mod = new IrcViewer(server.PlainPort, "mod1", "#room")) {
                Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "joined");
                fake.Say("点歌 晴天");
                fake.Say("点歌 夜航");
                Eventually.Until(() => room.Queue() == "夜航", "two requests");
                fake.Say("暂停点歌");
                mod.Say("清空歌单");
                Eventually.Until(() => room.Logged("Command by room refused") == 1 &&
                                           room.Logged("Command by mod1 refused") == 1,
                                 "the streamer's nick and a listed nick are refused");
                Check.Equal(false, room.Engine(e => e.Paused), "not paused by an impostor");
                boss.Send("NICK chief");
                boss.Say("暂停点歌");
                Eventually.Until(() => fake.HasHeard("@chief 点歌已暂停"), "the operator under a new nick");
                // The server relays the mode change before the line after it.
                boss.Send("MODE #room -o chief");
                boss.Say("恢复点歌");
                Eventually.Until(() => room.Logged("Command by chief refused") == 1, "no longer an operator");
                Check.Equal(true, room.Engine(e => e.Paused), "still paused");
            }
        }

        private static void Tls()
        {
            using (var server = new IrcServer()) {
                string address = "ircs://127.0.0.1:" + server.TlsPort + "/#room";
                using (var room = new LiveRoom(address, Settings()))
                using (var ann = new IrcViewer(server.PlainPort, "ann", "#room")) {
                    Eventually.Until(() => room.Logged("is not trusted") >= 1, "an unknown certificate is refused");
                    Check.Equal(0, room.Logged("Chat: registered"), "no log-in over an untrusted connection");
                }
                var settings = new Dictionary<string, object> { { "irc_nick", "mirovanbot" },
                                                                { "irc_trusted_certificate", server.CertificatePath } };
                using (var room = new LiveRoom(address, settings))
                using (var ann = new IrcViewer(server.PlainPort, "ann", "#room")) {
                    Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "joined over TLS");
                    ann.Say("点歌 夜航");
                    Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《夜航》，马上播放"), "a request over TLS");
                }
            }
        }

        private static void ServerRestart()
        {
            using (var server = new IrcServer()) {
                string address = "irc://127.0.0.1:" + server.PlainPort + "/#room";
                var home = new TempFolder();
                try {
                    using (var room = new LiveRoom(address, Settings(), null, home)) {
                        using (var ann = new IrcViewer(server.PlainPort, "ann", "#room")) {
                            Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "joined");
                            foreach (string song in new[] { "晴天", "夜航", "海边的风" }) {
                                ann.Say("点歌 " + song);
                            }
                            Eventually.Until(() => ann.Heard().Count(h => h.Contains("√")) == 3, "three requests accepted");
                        }
                        // An outage of 5 s: the client tries again and again
                        // meanwhile, and joins once the server is back.
                        server.Kill();
                        Eventually.Until(() => room.Logged("Chat waiting to connect again") >= 1, "the drop is noticed");
                        Thread.Sleep(5000);
                        server.Start();
                        Eventually.Until(() => room.Logged("Chat: joined #room.") == 2, "joined again after the restart",
                                   30);
                        using (var bob = new IrcViewer(server.PlainPort, "bob", "#room")) {
                            bob.Say("点歌 小城的灯");
                            Eventually.Until(() => bob.HasHeard("@bob √ bob 点歌《小城的灯》，排第 3 位"),
                                       "a request after the restart, behind the earlier ones");
                        }
                        Check.Equal("夜航,海边的风,小城的灯", room.Queue(), "nothing accepted was lost");
                    }
                    // The host restarted: the room's state file gives it all back.
                    using (var room = new LiveRoom(address, Settings(), null, home)) {
                        Check.Equal("夜航,海边的风,小城的灯", room.Queue(), "the queue after a new start");
                        Check.Equal(1, room.Logged("State restored: 3 waiting, 1 playing"), "said in the log");
                    }
                } finally {
                    home.Dispose();
                }
            }
        }

        private static void HostileLines()
        {
            using (var server = new IrcServer())
            using (var room = new LiveRoom("irc://127.0.0.1:" + server.PlainPort + "/#room", Settings()))
            using (var ann = new IrcViewer(server.PlainPort, "ann", "#room")) {
                Eventually.Until(() => room.Logged("Chat: joined #room.") == 1, "joined");
                var bad = new List<byte>(Encoding.UTF8.GetBytes("PRIVMSG #room :点歌 "));
                bad.AddRange(new byte[] { 0xFF, 0xC3, 0x28, 0xED, 0xA0, 0x80, (byte)'\r', (byte)'\n' });
                ann.SendRaw(bad.ToArray());
                Eventually.Until(() => ann.Heard().Any(h => h.StartsWith("@ann × 曲库里没有《", StringComparison.Ordinal)),
                           "invalid UTF-8 is a request like any other");
                using (var loud = new IrcViewer(server.PlainPort, "loud", "#room")) {
                    // The server cuts or refuses it; either way the room goes on.
                    loud.Say("点歌 " + new string('长', 400));
                }
                ann.Say("点歌 晴天");
                Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《晴天》，马上播放"), "an over-long line harms nothing");
                // Colour, bold and reset codes and a right-to-left override
                // in a title: the title is found, the reply and the line are
                // plain.
                ann.Say("点歌 \u0002\u000304,01海边\u000f的风\u202e");
                Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《海边的风》，排第 1 位"), "a formatted title");
                Eventually.Until(() => room.Line().Contains("【下一首】《海边的风》"), "the line shows it plain");
                Check.True(!room.Line().Any(c => c < ' ' || ChatText.IsBidiControl(c)), "no control on the line");
                ann.Say("取消点歌");
                Eventually.Until(() => room.Queue() == "", "taken out again");

                // A flood from several viewers: every line is decided, the
                // replies keep to their rate, the room goes on.
                var viewers = Enumerable.Range(0, 4).Select(i => new IrcViewer(server.PlainPort, "v" + i, "#room"))
                                  .ToList();
                try {
                    var clock = Stopwatch.StartNew();
                    foreach (IrcViewer v in viewers) {
                        var flood = new StringBuilder();
                        for (int i = 0; i < 50; ++i) {
                            flood.Append("PRIVMSG #room :点歌 没有这首" + i + "\r\n");
                        }
                        v.SendRaw(Encoding.UTF8.GetBytes(flood.ToString()));
                    }
                    Eventually.Until(() => room.Logged("refused: the song catalogue has no such song") >= 201,
                               "every flooded line is decided", 120);
                    double seconds = clock.Elapsed.TotalSeconds;
                    int replies = ann.Heard().Count(h => h.StartsWith("@v", StringComparison.Ordinal));
                    var o = new IrcOptions();
                    Check.True(replies <= o.ReplyBurst + seconds / o.ReplyInterval.TotalSeconds + 1,
                               replies + " replies in " + seconds + " s keep to the rate");
                    Check.True(room.Logged("too many replies are waiting") >= 1, "replies beyond the queue are dropped");
                    viewers[0].Say("点歌 夜航");
                    Eventually.Until(() => room.Queue() == "夜航", "a request after the flood");
                } finally {
                    foreach (IrcViewer v in viewers) {
                        v.Dispose();
                    }
                }
            }
        }

        // The main platform's chat sends tags that a test server does not:
        // a scripted server on a loopback socket plays its part.
        private static void PlatformTags()
        {
            var listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            int port = ((IPEndPoint)listener.LocalEndpoint).Port;
            var settings = new Dictionary<string, object> { { "irc_nick", "bot" }, { "irc_token", "oauth:secret-token-1234" },
                                                            { "replies", true }, { "moderators", new[] { "listed" } },
                                                            { "irc_request_reward", "f00d-reward" } };
            try {
                using (var room = new LiveRoom("irc://127.0.0.1:" + port + "/#room", settings,
                                               s => s.OrderPrice = 5)) {
                    using (TcpClient c = listener.AcceptTcpClient()) {
                        NetworkStream stream = c.GetStream();
                        // A client that sends nothing fails the case, not hangs it.
                        stream.ReadTimeout = 20000;
                        var lines = new LineReader(stream, 4096);
                        var got = new List<string>();
                        while (got.Count < 8) {
                            got.Add(lines.ReadLine());
                        }
                        Check.Equal("CAP REQ :twitch.tv/tags twitch.tv/commands|CAP REQ account-tag|" +
                                        "CAP REQ :account-notify extended-join|CAP REQ multi-prefix|" +
                                        "PASS oauth:secret-token-1234|NICK bot|USER bot 0 * bot|CAP END",
                                    string.Join("|", got), "the log-in");
                        Action<string> send = text => {
                            byte[] b = Encoding.UTF8.GetBytes(text + "\r\n");
                            stream.Write(b, 0, b.Length);
                        };
                        send(":tmi CAP * ACK :twitch.tv/tags twitch.tv/commands");
                        send(":tmi 001 bot :Welcome, GLHF!");
                        Check.Equal("JOIN #room", lines.ReadLine(), "joins after the welcome");
                        send(":bot!bot@bot JOIN #room");
                        send("PING :tmi.example");
                        Check.Equal("PONG tmi.example", lines.ReadLine(), "answers PING");
                        send("@badge-info=;bits=3;display-name=Ann\\sB;mod=1 :annb!annb@annb PRIVMSG #room :点歌 晴天");
                        Check.Equal("PRIVMSG #room :@Ann B × Ann B 点《晴天》需送价值 5 的礼物（还差 2）", lines.ReadLine(),
                                    "3 bits of 5");
                        send("@bits=2;display-name=Ann\\sB :annb!annb@annb PRIVMSG #room :点歌 晴天");
                        Check.Equal("PRIVMSG #room :@Ann B √ Ann B 送礼点歌《晴天》，马上播放", lines.ReadLine(),
                                    "bits add up to the price");
                        // Another channel's line and a line to the bot itself are no requests.
                        send("@bits=100 :eve!eve@eve PRIVMSG #other :点歌 夜航");
                        send("@bits=100 :eve!eve@eve PRIVMSG bot :点歌 夜航");
                        send("@bits=x;display-name= :carl!carl@carl PRIVMSG #room :点歌 夜航");
                        Check.Equal("PRIVMSG #room :@carl × carl 点《夜航》需送价值 5 的礼物（还差 5）", lines.ReadLine(),
                                    "no display name: the nick; bits that are no number: none");
                        send("@display-name=Mod :annb!annb@annb PRIVMSG #room :清空歌单");
                        send("@display-name=Room :room!room@room PRIVMSG #room :删歌 1");
                        Check.Equal("PRIVMSG #room :@Room 歌单里没有 1", lines.ReadLine(),
                                    "no badge is no moderator; the channel's owner is the streamer");
                        // The badges and tags the platform vouches for: a
                        // moderator's badge, the mod tag, the broadcaster's
                        // user id; a listed login counts, since logins are
                        // the platform's own.
                        send("@badges=subscriber/3 :dave!dave@dave PRIVMSG #room :点歌 夜航");
                        send("@bits=5 :dave!dave@dave PRIVMSG #room :点歌 海边的风");
                        Check.Equal("PRIVMSG #room :@dave × dave 点《夜航》需送价值 5 的礼物（还差 5）", lines.ReadLine(),
                                    "a subscriber's request costs as any");
                        Check.Equal("PRIVMSG #room :@dave √ dave 送礼点歌《海边的风》，排第 1 位", lines.ReadLine(),
                                    "a paid request");
                        send("@badges=moderator/1 :mia!mia@mia PRIVMSG #room :顶歌 1");
                        Check.Equal("PRIVMSG #room :@mia 《海边的风》移到了第 1 位", lines.ReadLine(), "a moderator's badge");
                        send("@mod=1 :mo!mo@mo PRIVMSG #room :暂停点歌");
                        Check.Equal("PRIVMSG #room :@mo 点歌已暂停", lines.ReadLine(), "the mod tag");
                        send("@user-id=77;room-id=77;display-name=TheHost :renamed!renamed@renamed PRIVMSG #room :恢复点歌");
                        Check.Equal("PRIVMSG #room :@TheHost 点歌已恢复", lines.ReadLine(), "the broadcaster's user id");
                        send(":listed!listed@listed PRIVMSG #room :删歌 1");
                        Check.Equal("PRIVMSG #room :@listed 已删除《海边的风》（dave 点的）", lines.ReadLine(),
                                    "a login of the settings file's moderators");
                        // A redemption of the named reward is a request of its
                        // message, paid on the platform; another reward is chat.
                        send("@custom-reward-id=other :eve!eve@eve PRIVMSG #room :小城的灯");
                        send("@custom-reward-id=f00d-reward :eve!eve@eve PRIVMSG #room :\u000304小城的灯");
                        Check.Equal("PRIVMSG #room :@eve √ eve 点歌《小城的灯》，排第 1 位", lines.ReadLine(),
                                    "the reward's message is the request, colour codes stripped");
                        send(":tmi NOTICE * :Login authentication failed");
                        send(":prefix-only");
                        send("@only-tags");
                        send(":tmi RECONNECT");
                    }
                    Eventually.Until(() => room.Logged("Chat waiting to connect again") >= 1, "a closed socket is a drop");
                    Check.NotContains("secret-token", room.LogText(), "the token never reaches the log");
                    Check.True(room.Logged("Chat: a line was skipped") >= 1, "malformed lines are logged");
                }
            } finally {
                listener.Stop();
            }
        }
    
        // A server with accounts (services) acknowledges account-tag, or
        // account-notify with extended-join: the settings file's moderators
        // and the streamer count by the account the server names, never by
        // the nick.
        private static void Ircv3Accounts()
        {
            foreach (bool tags in new[] { true, false }) {
                var listener = new TcpListener(IPAddress.Loopback, 0);
                listener.Start();
                int port = ((IPEndPoint)listener.LocalEndpoint).Port;
                var settings = new Dictionary<string, object> { { "irc_nick", "bot" }, { "replies", true },
                                                                { "moderators", new[] { "modacct" } },
                                                                { "irc_streamer", "hostacct" } };
                string what = tags ? " (account-tag)" : " (account-notify)";
                try {
                    using (var room = new LiveRoom("irc://127.0.0.1:" + port + "/#room", settings))
                    using (TcpClient c = listener.AcceptTcpClient()) {
                        NetworkStream stream = c.GetStream();
                        stream.ReadTimeout = 20000;
                        var lines = new LineReader(stream, 4096);
                        Action<string> send = text => {
                            byte[] b = Encoding.UTF8.GetBytes(text + "\r\n");
                            stream.Write(b, 0, b.Length);
                        };
                        string got;
                        while ((got = lines.ReadLine()) != "CAP END") {
                            Check.True(got != null, "the log-in" + what);
                        }
                        send(":srv CAP * NAK :twitch.tv/tags twitch.tv/commands");
                        send(tags ? ":srv CAP * ACK :account-tag" : ":srv CAP * ACK :account-notify extended-join");
                        send(":srv 001 bot :Welcome");
                        Check.Equal("JOIN #room", lines.ReadLine(), "joins" + what);
                        send(":bot!b@h JOIN #room * :bot");
                        Func<string, string, string> from = (account, nick) =>
                            tags ? (account == null ? "" : "@account=" + account + " ") + ":" + nick + "!u@h"
                                 : ":" + nick + "!u@h";
                        if (!tags) {
                            send(":m!u@h JOIN #room modacct :M");
                            send(":h!u@h JOIN #room * :H");
                            send(":modacct!u@h JOIN #room * :not logged in");
                            send(":h!u@h ACCOUNT hostacct");
                        }
                        send(from(null, "ann") + " PRIVMSG #room :点歌 晴天");
                        Check.Equal("PRIVMSG #room :@ann √ ann 点歌《晴天》，马上播放", lines.ReadLine(), "a request" + what);
                        send(from(null, "ann") + " PRIVMSG #room :点歌 夜航");
                        Check.Equal("PRIVMSG #room :@ann √ ann 点歌《夜航》，排第 1 位", lines.ReadLine(), "another" + what);
                        // The nick of the listed account, not logged in: nobody.
                        send(from(null, "modacct") + " PRIVMSG #room :清空歌单");
                        send(from("modacct", "m") + " PRIVMSG #room :顶歌 1");
                        Check.Equal("PRIVMSG #room :@m 《夜航》移到了第 1 位", lines.ReadLine(),
                                    "the listed account under another nick" + what);
                        send(from("hostacct", "h") + " PRIVMSG #room :暂停点歌");
                        Check.Equal("PRIVMSG #room :@h 点歌已暂停", lines.ReadLine(), "the streamer's account" + what);
                        Check.Equal(1, room.Logged("Command by modacct refused"), "the bare nick is refused" + what);
                    }
                } finally {
                    listener.Stop();
                }
            }
        }

        private static void NoWelcome()
        {
            var listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            int port = ((IPEndPoint)listener.LocalEndpoint).Port;
            var log = new List<string>();
            var options = new IrcOptions { Host = "127.0.0.1", Port = port, Channel = "#room",
                                           ConnectTimeout = TimeSpan.FromMilliseconds(300) };
            var client = new IrcClient(options, new ExponentialBackoff(TimeSpan.FromMilliseconds(20),
                                                                       TimeSpan.FromMilliseconds(100), 1),
                                       null, line => {
                                           lock (log) {
                                               log.Add(line);
                                           }
                                       });
            var held = new List<TcpClient>();
            try {
                client.Start();
                // The server takes the socket, reads the log-in and says nothing:
                // each attempt ends at the connect timeout and the next follows,
                // counted on (no welcome resets the back-off).
                for (int i = 0; i < 4; ++i) {
                    Eventually.Until(() => listener.Pending(), "connection attempt " + (i + 1));
                    held.Add(listener.AcceptTcpClient());
                }
                Check.Equal(0, client.Welcomes, "never registered");
                Eventually.Until(() => {
                    lock (log) {
                        return log.Count(l => l.StartsWith("Chat: the connection to irc://127.0.0.1:" + port,
                                                           StringComparison.Ordinal) && l.Contains(" ended: ")) >= 2;
                    }
                }, "each silent log-in is given up");
                Eventually.Until(() => {
                    lock (log) {
                        return log.Any(l => l.StartsWith("Chat: attempt 3 to connect", StringComparison.Ordinal));
                    }
                }, "the attempts count on without a welcome");
                var clock = Stopwatch.StartNew();
                Check.True(client.Stop(TimeSpan.FromSeconds(10)), "stop ends the client's threads");
                Check.True(clock.Elapsed < TimeSpan.FromSeconds(2), "stop wakes the client at once");
                Check.Equal(IrcState.Disconnected, client.State, "disconnected after stop");
            } finally {
                client.Dispose();
                foreach (TcpClient c in held) {
                    c.Close();
                }
                listener.Stop();
            }
        }
    }
}
