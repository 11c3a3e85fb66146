// A form script stands in for the user at the settings form: when the file
// "form-script.txt" is in the component's folder, "ShowForm" sends the
// settings it lists and returns its result instead of showing the form.
//
// The file is UTF-8 text (a byte-order mark is allowed), one instruction a line:
//
//   101 key|value    integer setting; value a signed 32-bit decimal number
//   102 key|value    string setting; value everything after the first '|',
//                    verbatim (spaces and later '|' included, may be empty)
//   103 key|value    colour setting; value a signed 32-bit decimal number
//                    whose low 24 bits are 0xRRGGBB
//   result N         what "ShowForm" returns: 0 accepted, 1 not accepted,
//                    any other 32-bit number a failure
//   # ...            comment; blank lines are skipped too
//
// The code and the payload are separated by spaces or tabs; the key is the
// text before the first '|' and must not be empty. Settings are sent in the
// order of the file, wherever the result line stands. A malformed line is
// skipped and reported with a log notification (code 200) in its place in
// that order. Without a result line the result is 0; a second result line is
// malformed (the first one counts).
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace MirovanMusicBLL
{
    public sealed class FormScript
    {
        public const string FileName = "form-script.txt";
        public const int DefaultResult = 0;

        private const string ResultWord = "result";

        private FormScript(IList<Notification> steps, int result)
        {
            Steps = steps;
            Result = result;
        }

        // The notifications in file order, log lines for malformed lines
        // included.
        public IList<Notification> Steps { get; private set; }

        public int Result { get; private set; }

        // Reads the script in folder; null when there is none. A file that
        // exists but cannot be read throws (IOException and the like).
        public static FormScript Load(string folder)
        {
            if (string.IsNullOrEmpty(folder)) {
                return null;
            }
            string path = Path.Combine(folder, FileName);
            if (!File.Exists(path)) {
                return null;
            }
            return Parse(File.ReadAllText(path, new UTF8Encoding(false)));
        }

        public static FormScript Parse(string text)
        {
            var steps = new List<Notification>();
            int? result = null;
            string[] lines = (text ?? "").Split('\n');
            for (int i = 0; i < lines.Length; i++) {
                string line = lines[i].TrimEnd('\r');
                string problem = ParseLine(line, steps, ref result);
                if (problem != null) {
                    steps.Add(Notification.Log(Requests.LogText.Sentence(string.Format(
                        CultureInfo.InvariantCulture, "Form script {0} line {1} skipped: {2}", FileName, i + 1,
                        problem))));
                }
            }
            return new FormScript(steps, result ?? DefaultResult);
        }

        // Adds the line's notification, or sets the result; gives the reason
        // when the line is malformed, else null.
        private static string ParseLine(string line, List<Notification> steps, ref int? result)
        {
            string body = line.TrimStart(' ', '\t');
            if (body.Length == 0 || body[0] == '#') {
                return null;
            }
            int gap = body.IndexOfAny(new[] { ' ', '\t' });
            if (gap < 0) {
                return "expected a code or \"result\" and a value: \"" + line + "\"";
            }
            string word = body.Substring(0, gap);
            string rest = body.Substring(gap).TrimStart(' ', '\t');
            if (word == ResultWord) {
                int outcome;
                if (!TryParseInt(rest, out outcome)) {
                    return "result is not a 32-bit integer: \"" + rest + "\"";
                }
                if (result.HasValue) {
                    return "second result line";
                }
                result = outcome;
                return null;
            }
            int code;
            if (!TryParseInt(word, out code) ||
                (code != Notifier.SetIntSettingCode && code != Notifier.SetStringSettingCode &&
                 code != Notifier.SetColorSettingCode)) {
                return "unknown code \"" + word + "\" (101, 102, 103 or result)";
            }
            int bar = rest.IndexOf('|');
            if (bar <= 0) {
                return bar < 0 ? "no '|' between key and value" : "empty key";
            }
            string key = rest.Substring(0, bar);
            string value = rest.Substring(bar + 1);
            if (code == Notifier.SetStringSettingCode) {
                steps.Add(Notification.String(key, value));
                return null;
            }
            int number;
            if (!TryParseInt(value, out number)) {
                return "value of " + key + " is not a 32-bit integer: \"" + value + "\"";
            }
            steps.Add(code == Notifier.SetIntSettingCode ? Notification.Integer(key, number)
                                                         : Notification.Color(key, number));
            return null;
        }

        private static bool TryParseInt(string text, out int value)
        {
            return int.TryParse(text.Trim(' ', '\t'), NumberStyles.AllowLeadingSign,
                                CultureInfo.InvariantCulture, out value);
        }
    }
}
