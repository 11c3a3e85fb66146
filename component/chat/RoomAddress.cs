// What the room field names: a local room (a plain name or number: its chat
// replay, or the local ingest endpoint), or an IRC channel.
//
//   1001                         a local room
//   irc://host[:port]/#channel   IRC, plain (port 6667 unless given)
//   ircs://host[:port]/#channel  IRC over TLS (port 6697 unless given)
//   #channel                     the main platform's chat over TLS
using System;
using System.Globalization;
using System.Linq;

namespace MirovanMusicBLL.Chat
{
    public enum RoomKind
    {
        Local,
        Irc,
    }

    public sealed class RoomAddress
    {
        public const string PlatformHost = "irc.chat.twitch.tv";
        public const int PlainPort = 6667;
        public const int TlsPort = 6697;

        private RoomAddress()
        {
        }

        public RoomKind Kind { get; private set; }
        // Local: the room's name. Irc: host, port, TLS and the channel.
        public string Name { get; private set; }
        public string Host { get; private set; }
        public int Port { get; private set; }
        public bool Tls { get; private set; }
        public string Channel { get; private set; }

        // The key one engine serves: equal keys are the same room.
        public string Key
        {
            get {
                return Kind == RoomKind.Local
                           ? Name
                           : string.Format(CultureInfo.InvariantCulture, "{0}://{1}:{2}/{3}", Tls ? "ircs" : "irc",
                                           Host.ToLowerInvariant(), Port, Channel.ToLowerInvariant());
            }
        }

        // A name for the room's state file: letters, digits and '_' only.
        public string FileName
        {
            get {
                if (Kind == RoomKind.Local) {
                    return Name;
                }
                string key = Key.Substring(Key.IndexOf("://", StringComparison.Ordinal) + 3);
                return "irc_" + new string(key.Select(c => char.IsLetterOrDigit(c) && c < 128 ? c : '_').ToArray());
            }
        }

        // The room of the field's text, or null with the reason.
        public static RoomAddress Parse(string text, out string error)
        {
            string t = (text ?? "").Trim();
            error = null;
            if (t.Length == 0) {
                error = "no room set";
                return null;
            }
            if (t.Length > 200) {
                error = "the room is longer than 200 characters";
                return null;
            }
            if (t[0] == '#') {
                string channel = t.ToLowerInvariant();
                if (!ValidChannel(channel)) {
                    error = "\"" + t + "\" is not a channel name";
                    return null;
                }
                return new RoomAddress { Kind = RoomKind.Irc, Host = PlatformHost, Port = TlsPort, Tls = true,
                                         Channel = channel };
            }
            bool tls = t.StartsWith("ircs://", StringComparison.OrdinalIgnoreCase);
            if (tls || t.StartsWith("irc://", StringComparison.OrdinalIgnoreCase)) {
                return ParseIrc(t.Substring(tls ? 7 : 6), tls, out error);
            }
            if (t.Length > 64 || !t.All(c => char.IsLetterOrDigit(c) || c == '_')) {
                error = "\"" + t + "\" is neither a room number nor irc://host/#channel";
                return null;
            }
            return new RoomAddress { Kind = RoomKind.Local, Name = t };
        }

        private static RoomAddress ParseIrc(string rest, bool tls, out string error)
        {
            error = null;
            int slash = rest.IndexOf('/');
            string hostPort = slash < 0 ? rest : rest.Substring(0, slash);
            string channel = slash < 0 ? "" : rest.Substring(slash + 1);
            string host = hostPort;
            int port = tls ? TlsPort : PlainPort;
            int colon = hostPort.LastIndexOf(':');
            if (colon >= 0 && hostPort.IndexOf(']') < colon) {
                host = hostPort.Substring(0, colon);
                string portText = hostPort.Substring(colon + 1);
                if (!int.TryParse(portText, NumberStyles.None, CultureInfo.InvariantCulture, out port) || port < 1 ||
                    port > 65535) {
                    error = "port \"" + portText + "\" is not a number from 1 to 65535";
                    return null;
                }
            }
            if (host.StartsWith("[", StringComparison.Ordinal) && host.EndsWith("]", StringComparison.Ordinal)) {
                host = host.Substring(1, host.Length - 2);
            }
            if (host.Length == 0 || host.Length > 253 ||
                !host.All(c => (c < 128 && char.IsLetterOrDigit(c)) || c == '.' || c == '-' || c == ':')) {
                error = "\"" + host + "\" is not a host name";
                return null;
            }
            if (!ValidChannel(channel)) {
                error = channel.Length == 0 ? "no #channel after the host" : "\"" + channel + "\" is not a channel name";
                return null;
            }
            return new RoomAddress { Kind = RoomKind.Irc, Host = host, Port = port, Tls = tls, Channel = channel };
        }

        // '#' and 1 to 49 characters without space, comma, BEL or controls.
        private static bool ValidChannel(string channel)
        {
            return channel.Length >= 2 && channel.Length <= 50 && channel[0] == '#' &&
                   channel.Skip(1).All(c => c > ' ' && c != ',' && c != '\u0007' && c != 0x7F);
        }
    }
}
