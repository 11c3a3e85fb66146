// The settings of the source being shown or configured, as the plug-in sends
// them in the "Set:" message: 30 fields in a fixed order, separated by "{|}".
using System;
using System.Globalization;

namespace MirovanMusicBLL
{
    public sealed class ComponentSettings
    {
        public const string Separator = "{|}";
        public const int FieldCount = 30;

        public string RoomId { get; set; }
        public string Font { get; set; }
        public int Color { get; set; }
        public int FontSize { get; set; }
        public int TextOpacity { get; set; }
        public int BackgroundColor { get; set; }
        public int BackgroundOpacity { get; set; }
        public int Bold { get; set; }
        public int Italic { get; set; }
        public int Underline { get; set; }
        public int UseFreeList { get; set; }
        public int FreeCut { get; set; }
        public int FreePlayMode { get; set; }
        public int LimitMode { get; set; }
        public int ColdMode { get; set; }
        public int OrderPrice { get; set; }
        public int ColdSecond { get; set; }
        public int PlayingInfo { get; set; }
        public int Lyrics { get; set; }
        public int NextInfo { get; set; }
        public int OrderInfo { get; set; }
        public string HostMethod { get; set; }
        public string UserMethod { get; set; }
        public string FreeList { get; set; }
        public int IsMusicLength { get; set; }
        public int MusicLength { get; set; }
        public int Outline { get; set; }
        public int OutlineOpacity { get; set; }
        public int OutlineColor { get; set; }
        public int OutlineSize { get; set; }
        // The view the configured source shows (README: Views). Not in the
        // "Set:" message: empty unless the form's user chose one.
        public string View { get; set; }

        // Not in the "Set:" message: the music settings of the component's
        // own settings file, as the form edits them (folders one a line).
        public string MusicFolders { get; set; }
        public int Volume { get; set; }
        public string AudioDevice { get; set; }

        // Not in the "Set:" message: the chat settings of the component's
        // own settings file, as the form edits them (moderators one a line,
        // each command's words as in component/README.md).
        public string IrcNick { get; set; }
        public string IrcToken { get; set; }
        public string Moderators { get; set; }
        public int Replies { get; set; }
        public string CommandRemove { get; set; }
        public string CommandFront { get; set; }
        public string CommandPause { get; set; }
        public string CommandResume { get; set; }
        public string CommandBlockUser { get; set; }
        public string CommandBlockSong { get; set; }
        public string CommandUnblock { get; set; }
        public string CommandClear { get; set; }
        public string CommandNowPlaying { get; set; }
        public string CommandMyRequests { get; set; }
        public string CommandCancel { get; set; }

        // The defaults the plug-in sends for a source with no stored keys.
        public ComponentSettings()
        {
            RoomId = "";
            Font = "宋体";
            Color = unchecked((int)0xFFFF9000);
            FontSize = 40;
            TextOpacity = 100;
            BackgroundColor = unchecked((int)0xFF000000);
            BackgroundOpacity = 0;
            UseFreeList = 1;
            FreeCut = 1;
            FreePlayMode = 1;
            LimitMode = 1;
            ColdMode = 1;
            OrderPrice = 1;
            ColdSecond = 60;
            PlayingInfo = 1;
            Lyrics = 1;
            NextInfo = 1;
            OrderInfo = 1;
            HostMethod = "@@@";
            UserMethod = "@@@";
            FreeList = "";
            IsMusicLength = 1;
            MusicLength = 6;
            OutlineOpacity = 100;
            OutlineColor = unchecked((int)0xFF808080);
            OutlineSize = 2;
            MusicFolders = "";
            Volume = 100;
            AudioDevice = "";
            IrcNick = "";
            IrcToken = "";
            Moderators = "";
            Replies = 1;
            CommandRemove = CommandFront = CommandPause = CommandResume = CommandBlockUser = CommandBlockSong =
                CommandUnblock = CommandClear = CommandNowPlaying = CommandMyRequests = CommandCancel = "";
            View = "";
        }

        // Splits a "Set:" body into its fields.
        public static string[] SplitFields(string body)
        {
            return (body ?? "").Split(new[] { Separator }, StringSplitOptions.None);
        }

        // Parses the 30 fields of a "Set:" body. On failure returns null and
        // error says why (wrong field count, or a field that is not a signed
        // 32-bit integer); nothing is partly applied.
        public static ComponentSettings Parse(string body, out string error)
        {
            string[] f = SplitFields(body);
            if (f.Length != FieldCount) {
                error = string.Format(CultureInfo.InvariantCulture,
                                      "Settings message ignored: it had {0} fields instead of {1}.", f.Length,
                                      FieldCount);
                return null;
            }
            var s = new ComponentSettings();
            var reader = new FieldReader(f);
            s.RoomId = f[0];
            s.Font = f[1];
            s.Color = reader.Int(2);
            s.FontSize = reader.Int(3);
            s.TextOpacity = reader.Int(4);
            s.BackgroundColor = reader.Int(5);
            s.BackgroundOpacity = reader.Int(6);
            s.Bold = reader.Int(7);
            s.Italic = reader.Int(8);
            s.Underline = reader.Int(9);
            s.UseFreeList = reader.Int(10);
            s.FreeCut = reader.Int(11);
            s.FreePlayMode = reader.Int(12);
            s.LimitMode = reader.Int(13);
            s.ColdMode = reader.Int(14);
            s.OrderPrice = reader.Int(15);
            s.ColdSecond = reader.Int(16);
            s.PlayingInfo = reader.Int(17);
            s.Lyrics = reader.Int(18);
            s.NextInfo = reader.Int(19);
            s.OrderInfo = reader.Int(20);
            s.HostMethod = f[21];
            s.UserMethod = f[22];
            s.FreeList = f[23];
            s.IsMusicLength = reader.Int(24);
            s.MusicLength = reader.Int(25);
            s.Outline = reader.Int(26);
            s.OutlineOpacity = reader.Int(27);
            s.OutlineColor = reader.Int(28);
            s.OutlineSize = reader.Int(29);
            error = reader.Error;
            return error == null ? s : null;
        }

        // Reads integer fields, remembering the first one that does not parse.
        private sealed class FieldReader
        {
            private readonly string[] fields;

            public FieldReader(string[] fields)
            {
                this.fields = fields;
            }

            public string Error { get; private set; }

            public int Int(int index)
            {
                int value;
                if (int.TryParse(fields[index], NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture,
                                 out value)) {
                    return value;
                }
                if (Error == null) {
                    Error = string.Format(CultureInfo.InvariantCulture,
                                          "Settings message ignored: its field {0} is not a 32-bit integer: \"{1}\".",
                                          index + 1, fields[index]);
                }
                return 0;
            }
        }
    }
}
