// One notification that the settings form or its script sends to the plug-in:
// a setting (codes 101, 102, 103) or a log line (code 200).
using System.Globalization;

namespace MirovanMusicBLL
{
    public sealed class Notification
    {
        private Notification(int code, string key, int number, string text)
        {
            Code = code;
            Key = key;
            Number = number;
            Text = text;
        }

        public int Code { get; private set; }
        // The setting's key; null for a log line.
        public string Key { get; private set; }
        // The value of an integer or colour setting (colours: low 24 bits).
        public int Number { get; private set; }
        // The value of a string setting, or the log line.
        public string Text { get; private set; }

        public static Notification Integer(string key, int value)
        {
            return new Notification(Notifier.SetIntSettingCode, key, value, null);
        }

        public static Notification Color(string key, int rgb)
        {
            return new Notification(Notifier.SetColorSettingCode, key, rgb & 0xFFFFFF, null);
        }

        public static Notification String(string key, string value)
        {
            return new Notification(Notifier.SetStringSettingCode, key, 0, value ?? "");
        }

        public static Notification Log(string line)
        {
            return new Notification(Notifier.LogTextCode, null, 0, line ?? "");
        }

        public void SendTo(INotificationSink sink)
        {
            switch (Code) {
                case Notifier.SetIntSettingCode:
                    sink.SetInt(Key, Number);
                    break;
                case Notifier.SetColorSettingCode:
                    sink.SetColor(Key, Number);
                    break;
                case Notifier.SetStringSettingCode:
                    sink.SetString(Key, Text);
                    break;
                default:
                    sink.Log(Text);
                    break;
            }
        }

        // The notification as a form-script line: "101 fontSize|48",
        // "102 font|宋体", "103 color|16711680", "200 a log line".
        public override string ToString()
        {
            string payload;
            if (Key == null) {
                payload = Text;
            } else if (Code == Notifier.SetStringSettingCode) {
                payload = Key + "|" + Text;
            } else {
                payload = Key + "|" + Number.ToString(CultureInfo.InvariantCulture);
            }
            return Code.ToString(CultureInfo.InvariantCulture) + " " + payload;
        }
    }
}
