// Ogg Opus for the tag library, which knows the Ogg container and Xiph
// comments but not this codec: identifies the "OpusHead" packet, hands the
// library the "OpusTags" comment body, and turns the last granule position
// (48 kHz samples, less the pre-skip) into the duration.
using System;
using TagLib;
using TagLib.Ogg;

namespace MirovanMusicBLL.Library
{
    public sealed class OpusCodec : Codec, IAudioCodec
    {
        private static readonly ByteVector HeadMagic = "OpusHead";
        private static readonly ByteVector TagsMagic = "OpusTags";
        private static readonly object registerLock = new object();
        private static bool registered;

        private ByteVector comment;
        private int channels;
        private int preSkip;
        private int inputRate;

        // Registers the codec with the tag library, once per process.
        public static void Register()
        {
            lock (registerLock) {
                if (!registered) {
                    AddCodecProvider(packet => packet.StartsWith(HeadMagic) ? new OpusCodec() : null);
                    registered = true;
                }
            }
        }

        public override bool ReadPacket(ByteVector packet, int index)
        {
            if (index == 0) {
                if (packet.Count < 19 || !packet.StartsWith(HeadMagic)) {
                    throw new CorruptFileException("not an Opus header");
                }
                channels = packet[9];
                preSkip = packet.Mid(10, 2).ToUShort(false);
                inputRate = (int)packet.Mid(12, 4).ToUInt(false);
                return false;
            }
            if (packet.StartsWith(TagsMagic)) {
                comment = packet.Mid(TagsMagic.Count);
            }
            // The comment packet is the second; nothing after it is needed.
            return true;
        }

        public override TimeSpan GetDuration(long firstGranularPosition, long lastGranularPosition)
        {
            long samples = Math.Max(0, lastGranularPosition - preSkip);
            return TimeSpan.FromSeconds(samples / 48000.0);
        }

        public override void SetCommentPacket(ByteVectorCollection packets, XiphComment comment)
        {
            if (packets == null || comment == null) {
                throw new ArgumentNullException(packets == null ? "packets" : "comment");
            }
            var data = new ByteVector(TagsMagic);
            data.Add(comment.Render(false));
            if (packets.Count > 1 && packets[1].StartsWith(TagsMagic)) {
                packets[1] = data;
            } else {
                packets.Insert(1, data);
            }
        }

        public override ByteVector CommentData
        {
            get { return comment; }
        }

        public override MediaTypes MediaTypes
        {
            get { return MediaTypes.Audio; }
        }

        public override string Description
        {
            get { return "Opus"; }
        }

        public int AudioBitrate
        {
            get { return 0; }
        }

        public int AudioSampleRate
        {
            get { return inputRate > 0 ? inputRate : 48000; }
        }

        public int AudioChannels
        {
            get { return channels; }
        }
    }
}
