// The live chat through the real stand-in host: the plug-in starts the
// embedded runtime and the component exactly as in a broadcast, so what
// differs from a plain `mono` process (the runtime's configuration, the
// notification path) is part of each case.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;

namespace MirovanMusicBLL.Tests
{
    public static class HostTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("TLS in the embedded runtime", Tls));
        }

        // Every request free and unlimited, nothing played unasked.
        public const string OpenRules = "                order_price : 0\n                limit_mode : 0\n" +
                                        "                cold_mode : 0\n                free_play_mode : 0\n";

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("host: " + name, a);
        }

        // A server with its own certificate: refused while nothing trusts it,
        // joined once the settings file names it.
        private static void Tls()
        {
            using (var server = new IrcServer()) {
                string room = "ircs://127.0.0.1:" + server.TlsPort + "/#tls";
                var settings = new Dictionary<string, object> { { "irc_nick", "mirovanbot" } };
                using (var rig = new HostRig(room, settings, null, OpenRules)) {
                    Process host = rig.Start();
                    try {
                        Eventually.Until(() => rig.Logged("Chat: the connection to") >= 1 || host.HasExited,
                                         "the first attempt ends", 60);
                        Check.True(!host.HasExited, "the host runs: " + rig.LogText());
                        Check.True(rig.Logged("is not trusted") >= 1, "the untrusted certificate is refused: " +
                                                                          rig.LogText());
                        Check.Equal(0, rig.Logged("Chat: registered"), "no log-in over an untrusted connection");
                        Check.Equal(0, rig.Logged("type initializer"), "the runtime's TLS works: " + rig.LogText());
                    } finally {
                        HostRig.Kill(host);
                    }
                }
                settings["irc_trusted_certificate"] = server.CertificatePath;
                using (var rig = new HostRig(room, settings, null, OpenRules))
                using (var ann = new IrcViewer(server.PlainPort, "ann", "#tls")) {
                    Process host = rig.Start();
                    try {
                        Eventually.Until(() => rig.Logged("Chat: joined #tls.") == 1 || host.HasExited,
                                         "joined over TLS", 60);
                        Check.True(!host.HasExited, "the host runs: " + rig.LogText());
                        ann.Say("点歌 夜航");
                        Eventually.Until(() => ann.HasHeard("@ann √ ann 点歌《夜航》，马上播放"),
                                         "a request answered over TLS: " + rig.LogText());
                    } finally {
                        HostRig.Kill(host);
                    }
                }
            }
        }
    }
}
