// Title, artist, album and length of MP3 and FLAC files read the short way:
// only the frames and blocks that hold them, pictures and everything else
// passed over by a seek, so an embedded cover costs nothing. MP3: ID3v2.2 to
// 2.4 text frames (then ID3v1), the length from the first frame's Xing,
// Info or VBRI count (exact for VBR files), else from the bit rate. FLAC:
// STREAMINFO and the Vorbis comment. M4A: the movie header's length and the
// iTunes list's name, artist, album artist and album (its cover atom
// passed over). WAV: the format and data chunks' length and RIFF INFO's
// INAM, IART and IPRD, as UTF-8 where they are, else as bytes for
// LegacyText (Chinese Windows tools write them in GBK; the tag library reads
// them as UTF-8 and loses them). Anything this reader does not know
// well (unsynchronised or compressed tags, no audio frame where one belongs)
// gives null, and the tag library reads the file instead.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace MirovanMusicBLL.Library
{
    public sealed class QuickTags
    {
        private const int MaxTextFrame = 1 << 16;

        public string Title { get; private set; }
        public string Artist { get; private set; }
        public string AlbumArtist { get; private set; }
        public string Album { get; private set; }
        public double DurationSeconds { get; private set; }

        // Null when the file is better read by the tag library.
        public static QuickTags Read(string path)
        {
            string ext = Path.GetExtension(path);
            try {
                using (var f = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.Read, 4096)) {
                    if (string.Equals(ext, ".mp3", StringComparison.OrdinalIgnoreCase)) {
                        return Mp3(f);
                    }
                    if (string.Equals(ext, ".flac", StringComparison.OrdinalIgnoreCase)) {
                        return Flac(f);
                    }
                    if (string.Equals(ext, ".m4a", StringComparison.OrdinalIgnoreCase)) {
                        return Mp4(f);
                    }
                    if (string.Equals(ext, ".wav", StringComparison.OrdinalIgnoreCase)) {
                        return Wav(f);
                    }
                }
            } catch (IOException) {
            } catch (UnauthorizedAccessException) {
            }
            return null;
        }

        private static QuickTags Mp3(FileStream f)
        {
            var t = new QuickTags();
            byte[] head = Bytes(f, 10);
            long audio = 0;
            if (head != null && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
                int major = head[3];
                int flags = head[5];
                long size = Syncsafe(head, 6);
                if (major < 2 || major > 4 || (flags & 0x80) != 0 || size < 0) {
                    return null;  // unknown version, or unsynchronised
                }
                audio = 10 + size + (major == 4 && (flags & 0x10) != 0 ? 10 : 0);
                if (!Frames(f, t, major, flags, 10 + size)) {
                    return null;
                }
            }
            if (!Length(f, t, audio)) {
                return null;
            }
            if (t.Title == null) {
                Id3v1(f, t);
            }
            return t;
        }

        // The text frames of an ID3v2 tag that ends at `end`.
        private static bool Frames(FileStream f, QuickTags t, int major, int flags, long end)
        {
            if ((flags & 0x40) != 0) {
                byte[] ext = Bytes(f, 4);
                if (ext == null) {
                    return false;
                }
                long extSize = major == 4 ? Syncsafe(ext, 0) - 4 : BigEndian(ext, 0, 4);
                f.Seek(extSize, SeekOrigin.Current);
            }
            int idLength = major == 2 ? 3 : 4;
            int headerLength = major == 2 ? 6 : 10;
            while (f.Position + headerLength <= end) {
                byte[] h = Bytes(f, headerLength);
                if (h == null || h[0] == 0) {
                    return true;  // padding
                }
                string id = Encoding.ASCII.GetString(h, 0, idLength);
                long size = major == 2 ? BigEndian(h, 3, 3) : major == 4 ? Syncsafe(h, 4) : BigEndian(h, 4, 4);
                int frameFlags = major == 2 ? 0 : h[9];
                if (size < 0 || f.Position + size > end) {
                    return false;
                }
                string field = Field(id);
                if (field == null) {
                    f.Seek(size, SeekOrigin.Current);
                    continue;
                }
                bool awkward = major == 4 ? (frameFlags & 0x0E) != 0 : major == 3 && (frameFlags & 0xC0) != 0;
                if (awkward || size > MaxTextFrame) {
                    return false;  // compressed, encrypted or unsynchronised
                }
                byte[] data = Bytes(f, (int)size);
                if (data == null) {
                    return false;
                }
                int skip = major == 4 && (frameFlags & 0x01) != 0 ? 4 : 0;
                string text = Text(data, skip);
                switch (field) {
                    case "title": t.Title = t.Title ?? text; break;
                    case "artist": t.Artist = t.Artist ?? text; break;
                    case "albumartist": t.AlbumArtist = t.AlbumArtist ?? text; break;
                    default: t.Album = t.Album ?? text; break;
                }
            }
            return true;
        }

        private static string Field(string id)
        {
            switch (id) {
                case "TIT2": case "TT2": return "title";
                case "TPE1": case "TP1": return "artist";
                case "TPE2": case "TP2": return "albumartist";
                case "TALB": case "TAL": return "album";
                default: return null;
            }
        }

        // A text frame's value: its encoding byte, then the text; several
        // values (ID3v2.4) joined with "/". Latin-1 as bytes, for
        // LegacyText to judge.
        private static string Text(byte[] data, int skip)
        {
            if (data.Length <= skip) {
                return "";
            }
            int encoding = data[skip];
            int start = skip + 1;
            int count = data.Length - start;
            string text;
            switch (encoding) {
                case 0: text = Latin1(data, start, count); break;
                case 1:
                    if (count >= 2 && data[start] == 0xFE && data[start + 1] == 0xFF) {
                        text = Encoding.BigEndianUnicode.GetString(data, start + 2, count - 2);
                    } else if (count >= 2 && data[start] == 0xFF && data[start + 1] == 0xFE) {
                        text = Encoding.Unicode.GetString(data, start + 2, count - 2);
                    } else {
                        text = Encoding.Unicode.GetString(data, start, count);
                    }
                    break;
                case 2: text = Encoding.BigEndianUnicode.GetString(data, start, count); break;
                case 3: text = Encoding.UTF8.GetString(data, start, count); break;
                default: text = ""; break;
            }
            var values = new List<string>();
            foreach (string v in text.Split('\0')) {
                string value = v.Trim('\uFEFF', ' ');
                if (value.Length > 0) {
                    values.Add(value);
                }
            }
            return string.Join("/", values);
        }

        private static readonly int[,] Bitrates = {
            // MPEG-1 layers I, II, III; MPEG-2/2.5 layer I, layers II and III (kbit/s, index 1-14)
            { 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
            { 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
            { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
            { 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
            { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        };

        // The length from the first audio frame at or soon after `audio`.
        private static bool Length(FileStream f, QuickTags t, long audio)
        {
            f.Seek(audio, SeekOrigin.Begin);
            byte[] window = Bytes(f, (int)Math.Min(1 << 16, Math.Max(0, f.Length - audio)), true);
            if (window == null) {
                return false;
            }
            for (int i = 0; i + 4 <= window.Length; ++i) {
                if (window[i] != 0xFF || (window[i + 1] & 0xE0) != 0xE0) {
                    continue;
                }
                int version = (window[i + 1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
                int layer = (window[i + 1] >> 1) & 3;    // 1: III, 2: II, 3: I
                int rateIndex = window[i + 2] >> 4;
                int srIndex = (window[i + 2] >> 2) & 3;
                if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) {
                    continue;
                }
                bool mpeg1 = version == 3;
                int row = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
                int bitrate = Bitrates[row, rateIndex - 1] * 1000;
                int sampleRate = new[] { 44100, 48000, 32000 }[srIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
                int samplesPerFrame = layer == 3 ? 384 : layer == 2 || mpeg1 ? 1152 : 576;
                bool mono = (window[i + 3] >> 6) == 3;
                int side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
                long frames = Count(window, i + 4 + side, "Xing", "Info", 8);
                if (frames < 0) {
                    frames = Count(window, i + 4 + 32, "VBRI", null, 14);
                }
                if (frames > 0) {
                    t.DurationSeconds = frames * (double)samplesPerFrame / sampleRate;
                } else {
                    long end = f.Length - (HasId3v1(f) ? 128 : 0);
                    t.DurationSeconds = Math.Max(0, end - audio - i) * 8.0 / bitrate;
                }
                return true;
            }
            return false;
        }

        // The frame count of a Xing/Info (flag 1, after the flags) or VBRI
        // header at `at`; -1 when there is none.
        private static long Count(byte[] w, int at, string name, string other, int offset)
        {
            if (at + offset + 4 > w.Length) {
                return -1;
            }
            string tag = Encoding.ASCII.GetString(w, at, 4);
            if (tag != name && tag != other) {
                return -1;
            }
            if (name == "Xing" && (w[at + 7] & 1) == 0) {
                return -1;
            }
            return BigEndian(w, at + offset, 4);
        }

        private static bool HasId3v1(FileStream f)
        {
            if (f.Length < 128) {
                return false;
            }
            f.Seek(-128, SeekOrigin.End);
            byte[] tag = Bytes(f, 3);
            return tag != null && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G';
        }

        private static void Id3v1(FileStream f, QuickTags t)
        {
            if (!HasId3v1(f)) {
                return;
            }
            byte[] tag = Bytes(f, 125);
            if (tag == null) {
                return;
            }
            t.Title = V1(tag, 0);
            t.Artist = t.Artist ?? V1(tag, 30);
            t.Album = t.Album ?? V1(tag, 60);
        }

        private static string V1(byte[] tag, int at)
        {
            int length = 0;
            while (length < 30 && tag[at + length] != 0) {
                ++length;
            }
            string text = Latin1(tag, at, length).Trim();
            return text.Length == 0 ? null : text;
        }

        private static QuickTags Flac(FileStream f)
        {
            byte[] magic = Bytes(f, 4);
            if (magic == null || Encoding.ASCII.GetString(magic) != "fLaC") {
                return null;  // an ID3 tag in front, or not FLAC: the tag library knows
            }
            var t = new QuickTags();
            bool info = false;
            while (true) {
                byte[] h = Bytes(f, 4);
                if (h == null) {
                    return null;
                }
                bool last = (h[0] & 0x80) != 0;
                int type = h[0] & 0x7F;
                long length = BigEndian(h, 1, 3);
                if (type == 0 && length >= 18) {
                    byte[] s = Bytes(f, (int)length);
                    if (s == null) {
                        return null;
                    }
                    long rate = (s[10] << 12) | (s[11] << 4) | (s[12] >> 4);
                    long samples = ((long)(s[13] & 0x0F) << 32) | (uint)BigEndian(s, 14, 4);
                    t.DurationSeconds = rate > 0 ? samples / (double)rate : 0;
                    info = rate > 0;
                } else if (type == 4 && length <= (1 << 24)) {
                    byte[] c = Bytes(f, (int)length);
                    if (c == null || !Comments(c, t)) {
                        return null;
                    }
                } else {
                    f.Seek(length, SeekOrigin.Current);  // pictures, seek tables, padding
                }
                if (last) {
                    return info ? t : null;
                }
            }
        }

        private static QuickTags Mp4(FileStream f)
        {
            var t = new QuickTags();
            bool movie = false;
            if (!Atoms(f, f.Length, t, ref movie, 0)) {
                return null;
            }
            return movie ? t : null;
        }

        // The atoms from here to `end`: into moov, udta, meta and ilst; the
        // movie header and the list's text items read; all else passed over.
        private static bool Atoms(FileStream f, long end, QuickTags t, ref bool movie, int depth)
        {
            while (f.Position + 8 <= end) {
                long start = f.Position;
                byte[] h = Bytes(f, 8);
                if (h == null) {
                    return false;
                }
                long size = BigEndian(h, 0, 4);
                string type = Latin1(h, 4, 4);
                if (size == 1) {
                    byte[] big = Bytes(f, 8);
                    if (big == null) {
                        return false;
                    }
                    size = BigEndian(big, 0, 8);
                } else if (size == 0) {
                    size = end - start;
                }
                long next = start + size;
                if (size < 8 || next > end || depth > 8) {
                    return false;
                }
                switch (type) {
                    case "moov":
                    case "udta":
                    case "ilst":
                        if (!Atoms(f, next, t, ref movie, depth + 1)) {
                            return false;
                        }
                        break;
                    case "meta":
                        f.Seek(4, SeekOrigin.Current);  // version and flags
                        if (!Atoms(f, next, t, ref movie, depth + 1)) {
                            return false;
                        }
                        break;
                    case "mvhd": {
                        byte[] m = Bytes(f, (int)Math.Min(size - 8, 32));
                        if (m == null) {
                            return false;
                        }
                        bool wide = m[0] == 1;
                        long scale = BigEndian(m, wide ? 20 : 12, 4);
                        long duration = wide ? BigEndian(m, 24, 8) : BigEndian(m, 16, 4);
                        t.DurationSeconds = scale > 0 ? duration / (double)scale : 0;
                        movie = true;
                        break;
                    }
                    case "\u00A9nam":
                    case "\u00A9ART":
                    case "aART":
                    case "\u00A9alb": {
                        if (size > MaxTextFrame) {
                            return false;
                        }
                        byte[] item = Bytes(f, (int)(size - (f.Position - start)));
                        // A data atom: size, "data", type and locale (8), the text.
                        if (item == null || item.Length < 16 || Latin1(item, 4, 4) != "data") {
                            break;
                        }
                        string text = Encoding.UTF8.GetString(item, 16, (int)Math.Min(BigEndian(item, 0, 4), item.Length) - 16);
                        if (type == "\u00A9nam") {
                            t.Title = t.Title ?? text;
                        } else if (type == "\u00A9ART") {
                            t.Artist = t.Artist ?? text;
                        } else if (type == "aART") {
                            t.AlbumArtist = t.AlbumArtist ?? text;
                        } else {
                            t.Album = t.Album ?? text;
                        }
                        break;
                    }
                }
                f.Seek(next, SeekOrigin.Begin);  // the cover, the audio, everything else
            }
            return true;
        }

        private static QuickTags Wav(FileStream f)
        {
            byte[] riff = Bytes(f, 12);
            if (riff == null || Latin1(riff, 0, 4) != "RIFF" || Latin1(riff, 8, 4) != "WAVE") {
                return null;
            }
            var t = new QuickTags();
            long byteRate = 0, dataBytes = -1;
            while (f.Position + 8 <= f.Length) {
                byte[] h = Bytes(f, 8);
                if (h == null) {
                    break;
                }
                string id = Latin1(h, 0, 4);
                long size = (long)h[4] | ((long)h[5] << 8) | ((long)h[6] << 16) | ((long)h[7] << 24);
                long next = f.Position + size + (size & 1);
                if (id == "fmt " && size >= 16) {
                    byte[] fmt = Bytes(f, 16);
                    if (fmt == null) {
                        return null;
                    }
                    byteRate = (long)fmt[8] | ((long)fmt[9] << 8) | ((long)fmt[10] << 16) | ((long)fmt[11] << 24);
                } else if (id == "data") {
                    dataBytes = Math.Min(size, f.Length - f.Position);
                } else if (id == "LIST" && size >= 4 && size <= MaxTextFrame) {
                    byte[] list = Bytes(f, (int)size);
                    if (list != null && Latin1(list, 0, 4) == "INFO") {
                        Info(list, t);
                    }
                } else if (id == "id3 " || id == "ID3 ") {
                    return null;  // ID3 inside: the tag library reads it
                }
                if (next <= f.Position - 8) {
                    return null;
                }
                f.Seek(next, SeekOrigin.Begin);
            }
            if (byteRate <= 0 || dataBytes < 0) {
                return null;
            }
            t.DurationSeconds = dataBytes / (double)byteRate;
            return t;
        }

        private static void Info(byte[] list, QuickTags t)
        {
            var strict = new UTF8Encoding(false, true);
            for (int at = 4; at + 8 <= list.Length;) {
                string id = Latin1(list, at, 4);
                int size = list[at + 4] | (list[at + 5] << 8) | (list[at + 6] << 16) | (list[at + 7] << 24);
                if (size < 0 || at + 8 + size > list.Length) {
                    return;
                }
                int length = 0;
                while (length < size && list[at + 8 + length] != 0) {
                    ++length;
                }
                string text;
                try {
                    text = strict.GetString(list, at + 8, length);
                } catch (DecoderFallbackException) {
                    text = Latin1(list, at + 8, length);
                }
                text = text.Trim();
                if (text.Length > 0) {
                    switch (id) {
                        case "INAM": t.Title = t.Title ?? text; break;
                        case "IART": t.Artist = t.Artist ?? text; break;
                        case "IPRD": t.Album = t.Album ?? text; break;
                    }
                }
                at += 8 + size + (size & 1);
            }
        }

        private static bool Comments(byte[] c, QuickTags t)
        {
            int at = 0;
            long vendor = LittleEndian(c, ref at);
            if (vendor < 0 || at + vendor > c.Length) {
                return false;
            }
            at += (int)vendor;
            long count = LittleEndian(c, ref at);
            var artists = new List<string>();
            for (long n = 0; n < count; ++n) {
                long length = LittleEndian(c, ref at);
                if (length < 0 || at + length > c.Length) {
                    return false;
                }
                string entry = Encoding.UTF8.GetString(c, at, (int)length);
                at += (int)length;
                int eq = entry.IndexOf('=');
                if (eq <= 0) {
                    continue;
                }
                string key = entry.Substring(0, eq).ToUpperInvariant();
                string value = entry.Substring(eq + 1).Trim();
                if (value.Length == 0) {
                    continue;
                }
                switch (key) {
                    case "TITLE": t.Title = t.Title ?? value; break;
                    case "ARTIST": artists.Add(value); break;
                    case "ALBUMARTIST": t.AlbumArtist = t.AlbumArtist ?? value; break;
                    case "ALBUM": t.Album = t.Album ?? value; break;
                }
            }
            if (artists.Count > 0) {
                t.Artist = string.Join("/", artists);
            }
            return true;
        }

        private static long LittleEndian(byte[] b, ref int at)
        {
            if (at + 4 > b.Length) {
                return -1;
            }
            long v = (long)b[at] | ((long)b[at + 1] << 8) | ((long)b[at + 2] << 16) | ((long)b[at + 3] << 24);
            at += 4;
            return v;
        }

        private static long BigEndian(byte[] b, int at, int count)
        {
            long v = 0;
            for (int i = 0; i < count; ++i) {
                v = (v << 8) | b[at + i];
            }
            return v;
        }

        private static long Syncsafe(byte[] b, int at)
        {
            if (((b[at] | b[at + 1] | b[at + 2] | b[at + 3]) & 0x80) != 0) {
                return -1;
            }
            return (b[at] << 21) | (b[at + 1] << 14) | (b[at + 2] << 7) | b[at + 3];
        }

        private static string Latin1(byte[] b, int at, int count)
        {
            var chars = new char[count];
            for (int i = 0; i < count; ++i) {
                chars[i] = (char)b[at + i];
            }
            return new string(chars);
        }

        // Exactly `count` bytes from where the stream is (fewer allowed with
        // `partial`); null at the end.
        private static byte[] Bytes(FileStream f, int count, bool partial = false)
        {
            var b = new byte[count];
            int got = 0;
            while (got < count) {
                int n = f.Read(b, got, count - got);
                if (n <= 0) {
                    break;
                }
                got += n;
            }
            if (got == count) {
                return b;
            }
            if (!partial || got == 0) {
                return null;
            }
            Array.Resize(ref b, got);
            return b;
        }
    }
}
