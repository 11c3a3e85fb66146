// The 30 settings of the "Set:" message as the settings form edits them: key,
// kind of editor, label, page, and how to read and write the value on a
// ComponentSettings.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;

namespace MirovanMusicBLL
{
    public enum SettingKind
    {
        // A number in a range; sent with code 101.
        Integer,
        // On or off; sent with code 101 as 1 or 0.
        Switch,
        // 0xRRGGBB, the alpha byte is the plug-in's; sent with code 103.
        Color,
        // Free text; sent with code 102.
        Text,
        // A face name; sent with code 102.
        FontName,
        // The name of a view (README: Views); sent with code 102.
        ViewName,
        // One of a few numbers, each shown by its meaning; sent with code 101.
        Choice,
    }

    // One entry of a Choice: the stored number and what it means.
    public sealed class SettingChoice
    {
        public SettingChoice(int value, string meaning)
        {
            Value = value;
            Meaning = meaning;
        }

        public int Value { get; private set; }
        public string Meaning { get; private set; }

        public override string ToString()
        {
            return Meaning;
        }
    }

    public sealed class SettingField
    {
        internal SettingField(string key, SettingKind kind, string page, string label, int minimum,
                              int maximum, Func<ComponentSettings, int> getNumber,
                              Action<ComponentSettings, int> setNumber,
                              Func<ComponentSettings, string> getText,
                              Action<ComponentSettings, string> setText)
        {
            Key = key;
            Kind = kind;
            Page = page;
            Label = label;
            Minimum = minimum;
            Maximum = maximum;
            this.getNumber = getNumber;
            this.setNumber = setNumber;
            this.getText = getText;
            this.setText = setText;
        }

        private readonly Func<ComponentSettings, int> getNumber;
        private readonly Action<ComponentSettings, int> setNumber;
        private readonly Func<ComponentSettings, string> getText;
        private readonly Action<ComponentSettings, string> setText;

        public string Key { get; private set; }
        public SettingKind Kind { get; private set; }
        // The form's page that holds the editor; null: above the pages.
        public string Page { get; private set; }
        public string Label { get; private set; }
        // The editor's range for Integer settings (widened to hold the current
        // value when that lies outside).
        public int Minimum { get; private set; }
        public int Maximum { get; private set; }
        // Which stored values a Switch shows as on: the plug-in draws the
        // outline only for the value 1, every other switch is on when non-zero.
        public bool OnlyOneIsOn { get; internal set; }
        // Kept in the component's own settings file, not in the source's
        // settings: never sent as a notification.
        public bool IsLocal { get; internal set; }
        // Rows of text a Text editor shows (1: one line).
        public int Rows { get; internal set; }
        // For a Text editor: values offered in a drop-down, the text staying
        // free; null for a plain text box.
        public Func<IList<string>> Suggestions { get; internal set; }
        // A Text setting that is a list of titles: shown one a line, written
        // back with '|' between them (the engine reads either).
        public bool IsList { get; internal set; }
        // The stored text that an empty editor stands for ("@@@": no
        // command), or null. The plug-in stores no empty text, so an emptied
        // editor is sent as this.
        public string EmptyMeans { get; internal set; }
        // A secret: its editor shows dots, never the text.
        public bool IsMasked { get; internal set; }
        // What the editor's row says below its label, or null.
        public string Hint { get; internal set; }
        // A Choice's entries, and the meaning of a stored number that is none
        // of them.
        public IList<SettingChoice> Choices { get; internal set; }
        internal Func<int, string> MeaningOfOther { get; set; }

        // The entry for a stored number: one of Choices, or one made for it.
        public SettingChoice ChoiceFor(int value)
        {
            foreach (SettingChoice c in Choices) {
                if (c.Value == value) {
                    return c;
                }
            }
            return new SettingChoice(value, MeaningOfOther(value));
        }

        // A number as the editor holds it: within Minimum and Maximum.
        public int Clamp(int value)
        {
            return Math.Max(Minimum, Math.Min(Maximum, value));
        }

        public bool IsText
        {
            get {
                return Kind == SettingKind.Text || Kind == SettingKind.FontName || Kind == SettingKind.ViewName;
            }
        }

        public int GetNumber(ComponentSettings s)
        {
            return getNumber(s);
        }

        public void SetNumber(ComponentSettings s, int value)
        {
            setNumber(s, value);
        }

        public string GetText(ComponentSettings s)
        {
            return getText(s) ?? "";
        }

        public void SetText(ComponentSettings s, string value)
        {
            setText(s, value ?? "");
        }

        public bool IsOn(int value)
        {
            return OnlyOneIsOn ? value == 1 : value != 0;
        }
    }

    public static class SettingFields
    {
        public const string TextPage = "文字样式";
        public const string SongRequestPage = "点歌设置";
        public const string MusicPage = "音乐";
        public const string ChatPage = "聊天";

        // The longest side of the texture the plug-in renders (pixels).
        public const int TextureSide = 8192;
        // The largest font size the form offers: a line of it, with its line
        // spacing and outline, stays within the texture.
        public const int MaxFontSize = TextureSide / 2;

        // The music settings, on their own page: kept in the component's
        // settings file (LocalSettings).
        private static readonly SettingField[] music = {
            Local(Text("music_folders", MusicPage, "音乐文件夹 (每行一个)", s => s.MusicFolders,
                       (s, v) => s.MusicFolders = v), 4),
            Local(Integer("volume", MusicPage, "音量 (0-100)", 0, 100, s => s.Volume, (s, v) => s.Volume = v), 1),
            Suggesting(Local(Text("audio_device", MusicPage, "输出设备 (空为默认)", s => s.AudioDevice,
                                  (s, v) => s.AudioDevice = v), 1),
                       () => Player.AudioDevices.List(PlayerProgram(), TimeSpan.FromSeconds(5))),
        };

        // The chat settings, on their own page: kept in the component's
        // settings file (LocalSettings); the token is shown masked.
        private static readonly SettingField[] chat = {
            Local(Text("irc_nick", ChatPage, "IRC 账号 (空为默认)", s => s.IrcNick, (s, v) => s.IrcNick = v), 1),
            Masked(Local(Text("irc_token", ChatPage, "IRC 令牌", s => s.IrcToken, (s, v) => s.IrcToken = v), 1)),
            Local(Text("moderators", ChatPage, "房管 (每行一个)", s => s.Moderators, (s, v) => s.Moderators = v), 3),
            Local(Switch("replies", ChatPage, "在聊天里回复", s => s.Replies, (s, v) => s.Replies = v), 1),
            Command("remove", "删除一首", s => s.CommandRemove, (s, v) => s.CommandRemove = v),
            Command("front", "移到最前", s => s.CommandFront, (s, v) => s.CommandFront = v),
            Command("pause", "暂停点歌", s => s.CommandPause, (s, v) => s.CommandPause = v),
            Command("resume", "恢复点歌", s => s.CommandResume, (s, v) => s.CommandResume = v),
            Command("blockuser", "拉黑观众", s => s.CommandBlockUser, (s, v) => s.CommandBlockUser = v),
            Command("blocksong", "禁点歌曲", s => s.CommandBlockSong, (s, v) => s.CommandBlockSong = v),
            Command("unblock", "解禁", s => s.CommandUnblock, (s, v) => s.CommandUnblock = v),
            Command("clear", "清空歌单", s => s.CommandClear, (s, v) => s.CommandClear = v),
            Command("nowplaying", "当前歌曲", s => s.CommandNowPlaying, (s, v) => s.CommandNowPlaying = v),
            Command("myrequests", "我的点歌", s => s.CommandMyRequests, (s, v) => s.CommandMyRequests = v),
            Command("cancel", "取消点歌", s => s.CommandCancel, (s, v) => s.CommandCancel = v),
        };

        private static readonly SettingField[] all = {
            Text("room_id", null, "房间号", s => s.RoomId, (s, v) => s.RoomId = v),
            new SettingField("font", SettingKind.FontName, TextPage, "字体", 0, 0, null, null, s => s.Font,
                             (s, v) => s.Font = v),
            Color("color", "文字颜色", s => s.Color, (s, v) => s.Color = v),
            Integer("fontSize", TextPage, "字号 (像素)", 1, MaxFontSize, s => s.FontSize, (s, v) => s.FontSize = v),
            Integer("textOpacity", TextPage, "文字不透明度 (%)", 0, 100, s => s.TextOpacity,
                    (s, v) => s.TextOpacity = v),
            Color("backgroundColor", "背景颜色", s => s.BackgroundColor, (s, v) => s.BackgroundColor = v),
            Integer("backgroundOpacity", TextPage, "背景不透明度 (%)", 0, 100, s => s.BackgroundOpacity,
                    (s, v) => s.BackgroundOpacity = v),
            Switch("bold", TextPage, "粗体", s => s.Bold, (s, v) => s.Bold = v),
            Switch("italic", TextPage, "斜体", s => s.Italic, (s, v) => s.Italic = v),
            Switch("underline", TextPage, "下划线", s => s.Underline, (s, v) => s.Underline = v),
            Switch("use_free_list", SongRequestPage, "使用免费歌单", s => s.UseFreeList,
                   (s, v) => s.UseFreeList = v),
            Switch("free_cut", SongRequestPage, "免费切歌", s => s.FreeCut, (s, v) => s.FreeCut = v),
            // The engine: any non-zero value plays the free list.
            Choice("free_play_mode", SongRequestPage, "无人点歌时", s => s.FreePlayMode, (s, v) => s.FreePlayMode = v,
                   v => v != 0 ? "循环播放免费歌单" : "静音", new SettingChoice(0, "静音"),
                   new SettingChoice(1, "循环播放免费歌单")),
            // The engine: 0 or less is no limit, else the most songs waiting.
            Choice("limit_mode", SongRequestPage, "每人排队上限", s => s.LimitMode, (s, v) => s.LimitMode = v,
                   v => v <= 0 ? "不限" : v.ToString(CultureInfo.InvariantCulture) + " 首",
                   Enumerable.Range(0, 11)
                       .Select(n => new SettingChoice(n, n == 0 ? "不限" : n.ToString(CultureInfo.InvariantCulture) + " 首"))
                       .ToArray()),
            // The engine: 1 per viewer, 2 per song, any other value none.
            Choice("cold_mode", SongRequestPage, "冷却方式", s => s.ColdMode, (s, v) => s.ColdMode = v,
                   v => "不冷却", new SettingChoice(0, "不冷却"), new SettingChoice(1, "每位观众各自冷却"),
                   new SettingChoice(2, "每首歌各自冷却")),
            Integer("order_price", SongRequestPage, "点歌价格", 0, 1000000, s => s.OrderPrice,
                    (s, v) => s.OrderPrice = v),
            Integer("cold_second", SongRequestPage, "冷却时间 (秒)", 0, 86400, s => s.ColdSecond,
                    (s, v) => s.ColdSecond = v),
            Switch("playing_info", SongRequestPage, "显示正在播放", s => s.PlayingInfo,
                   (s, v) => s.PlayingInfo = v),
            Switch("lyrics", SongRequestPage, "显示歌词", s => s.Lyrics, (s, v) => s.Lyrics = v),
            // 0: off; otherwise on, and the count the queue view lists.
            Integer("next_info", SongRequestPage, "显示下一首 (队列条数)", 0, 20, s => s.NextInfo,
                    (s, v) => s.NextInfo = v),
            Switch("order_info", SongRequestPage, "显示点歌信息", s => s.OrderInfo,
                   (s, v) => s.OrderInfo = v),
            Placeholder(Text("host_method", SongRequestPage, "主播切歌指令", s => s.HostMethod, (s, v) => s.HostMethod = v),
                        "@@@", "空：无；多个用 | 分隔"),
            Placeholder(Text("user_method", SongRequestPage, "观众切歌指令", s => s.UserMethod, (s, v) => s.UserMethod = v),
                        "@@@", "空：无；切掉自己点的歌"),
            // An emptied list is sent as "|": a list without titles.
            List(Placeholder(Text("free_list", SongRequestPage, "免费歌单 (每行一首)", s => s.FreeList,
                                  (s, v) => s.FreeList = v),
                             "|", null),
                 4),
            Switch("is_music_length", SongRequestPage, "限制歌曲时长", s => s.IsMusicLength,
                   (s, v) => s.IsMusicLength = v),
            Integer("music_length", SongRequestPage, "歌曲时长上限 (分钟)", 0, 600, s => s.MusicLength,
                    (s, v) => s.MusicLength = v),
            OnlyOne(Switch("outline", TextPage, "描边", s => s.Outline, (s, v) => s.Outline = v)),
            Integer("outlineOpacity", TextPage, "描边不透明度 (%)", 0, 100, s => s.OutlineOpacity,
                    (s, v) => s.OutlineOpacity = v),
            Color("outlineColor", "描边颜色", s => s.OutlineColor, (s, v) => s.OutlineColor = v),
            Integer("outlineSize", TextPage, "描边宽度", 0, 100, s => s.OutlineSize,
                    (s, v) => s.OutlineSize = v),
        };

        // In the order of the "Set:" message.
        public static IList<SettingField> All
        {
            get {
                return Array.AsReadOnly(all);
            }
        }

        public static IList<SettingField> Music
        {
            get {
                return Array.AsReadOnly(music);
            }
        }

        // The view the source shows: not part of the "Set:" message, so the
        // form starts it empty (unchanged) and sends it only when chosen.
        public static readonly SettingField View =
            new SettingField("view", SettingKind.ViewName, TextPage, "显示内容", 0, 0, null, null, s => s.View,
                             (s, v) => s.View = v);

        // The names the form offers; "line" is the classic line.
        public static readonly string[] ViewNames = { "line", "nowplaying", "next", "lyrics", "feedback" };

        // What the form edits: the message's settings, the view, then the music.
        public static IList<SettingField> Form
        {
            get {
                return Array.AsReadOnly(all.Concat(new[] { View }).Concat(music).Concat(chat).ToArray());
            }
        }

        // A copy of s that shares nothing with it.
        public static ComponentSettings Copy(ComponentSettings s)
        {
            var copy = new ComponentSettings();
            foreach (SettingField f in Form) {
                if (f.IsText) {
                    f.SetText(copy, f.GetText(s));
                } else {
                    f.SetNumber(copy, f.GetNumber(s));
                }
            }
            return copy;
        }

        private static SettingField Integer(string key, string page, string label, int minimum, int maximum,
                                            Func<ComponentSettings, int> get,
                                            Action<ComponentSettings, int> set)
        {
            return new SettingField(key, SettingKind.Integer, page, label, minimum, maximum, get, set, null,
                                    null);
        }

        private static SettingField Switch(string key, string page, string label,
                                           Func<ComponentSettings, int> get,
                                           Action<ComponentSettings, int> set)
        {
            return new SettingField(key, SettingKind.Switch, page, label, 0, 1, get, set, null, null);
        }

        private static SettingField Color(string key, string label, Func<ComponentSettings, int> get,
                                          Action<ComponentSettings, int> set)
        {
            return new SettingField(key, SettingKind.Color, TextPage, label, 0, 0xFFFFFF, get, set, null,
                                    null);
        }

        private static SettingField Choice(string key, string page, string label, Func<ComponentSettings, int> get,
                                           Action<ComponentSettings, int> set, Func<int, string> meaningOfOther,
                                           params SettingChoice[] choices)
        {
            var f = new SettingField(key, SettingKind.Choice, page, label, int.MinValue, int.MaxValue, get, set, null,
                                     null);
            f.Choices = Array.AsReadOnly(choices);
            f.MeaningOfOther = meaningOfOther;
            return f;
        }

        private static SettingField Placeholder(SettingField f, string emptyMeans, string hint)
        {
            f.EmptyMeans = emptyMeans;
            f.Hint = hint;
            return f;
        }

        private static SettingField List(SettingField f, int rows)
        {
            f.IsList = true;
            f.Rows = rows;
            return f;
        }

        private static SettingField Text(string key, string page, string label,
                                         Func<ComponentSettings, string> get,
                                         Action<ComponentSettings, string> set)
        {
            return new SettingField(key, SettingKind.Text, page, label, 0, 0, null, null, get, set);
        }

        // A command's words (component/README.md: Chat commands), "command_"
        // and the command's name in the settings file.
        private static SettingField Command(string name, string label, Func<ComponentSettings, string> get,
                                            Action<ComponentSettings, string> set)
        {
            return Local(Text(CommandPrefix + name, ChatPage, "指令：" + label, get, set), 1);
        }

        public const string CommandPrefix = "command_";

        public static IList<SettingField> Chat
        {
            get {
                return Array.AsReadOnly(chat);
            }
        }

        private static SettingField Masked(SettingField f)
        {
            f.IsMasked = true;
            return f;
        }

        private static SettingField Local(SettingField f, int rows)
        {
            f.IsLocal = true;
            f.Rows = rows;
            return f;
        }

        private static SettingField Suggesting(SettingField f, Func<IList<string>> suggestions)
        {
            f.Suggestions = suggestions;
            return f;
        }

        // The player the devices are asked of: the settings file's.
        private static string PlayerProgram()
        {
            string problem;
            return LocalSettings.Load(LocalSettings.DefaultPath(), out problem).Player;
        }

        private static SettingField OnlyOne(SettingField f)
        {
            f.OnlyOneIsOn = true;
            return f;
        }
    }
}
