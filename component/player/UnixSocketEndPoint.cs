// A Unix domain socket address for System.Net.Sockets, which in .NET
// Framework 4 has none of its own: the family and the NUL-terminated path,
// as sockaddr_un lays them out.
using System;
using System.Net;
using System.Net.Sockets;
using System.Text;

namespace MirovanMusicBLL.Player
{
    public sealed class UnixSocketEndPoint : EndPoint
    {
        // sun_path holds 108 bytes with its terminating NUL.
        public const int MaxPathBytes = 107;

        public UnixSocketEndPoint(string path)
        {
            if (string.IsNullOrEmpty(path)) {
                throw new ArgumentException("a socket path is needed", "path");
            }
            if (Encoding.UTF8.GetByteCount(path) > MaxPathBytes) {
                throw new ArgumentException("socket path longer than " + MaxPathBytes + " bytes: " + path, "path");
            }
            Path = path;
        }

        public string Path { get; private set; }

        public override AddressFamily AddressFamily
        {
            get { return AddressFamily.Unix; }
        }

        public override SocketAddress Serialize()
        {
            byte[] bytes = Encoding.UTF8.GetBytes(Path);
            var address = new SocketAddress(AddressFamily.Unix, 2 + bytes.Length + 1);
            for (int i = 0; i < bytes.Length; ++i) {
                address[2 + i] = bytes[i];
            }
            address[2 + bytes.Length] = 0;
            return address;
        }

        public override EndPoint Create(SocketAddress address)
        {
            var bytes = new byte[Math.Max(0, address.Size - 2)];
            int length = 0;
            while (length < bytes.Length && address[2 + length] != 0) {
                bytes[length] = address[2 + length];
                ++length;
            }
            return new UnixSocketEndPoint(length == 0 ? "?" : Encoding.UTF8.GetString(bytes, 0, length));
        }

        public override string ToString()
        {
            return Path;
        }
    }
}
