// Who is in the channel as the server tells it: each member's channel modes
// (operator and the like, from NAMES and MODE) and, where the server offers
// it, the account each member is logged in as (extended-join and
// account-notify). What the server says is what counts: a nick anyone can
// take vouches for nothing, a channel operator status or an account does.
// Fed the connection's lines in order; pure apart from its own tables.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Chat
{
    public sealed class ChannelMembers
    {
        // Channel modes that make a member one who runs the channel: founder,
        // admin, operator (half-operators and voice do not).
        private const string OperatorModes = "qao";

        private readonly string channel;
        private readonly Dictionary<string, string> modes = new Dictionary<string, string>(StringComparer.OrdinalIgnoreCase);
        private readonly Dictionary<string, string> accounts =
            new Dictionary<string, string>(StringComparer.OrdinalIgnoreCase);
        // From the server's ISUPPORT (005), with the usual defaults.
        private string prefixModes = "qaohv";
        private string prefixChars = "~&@%+";
        private string listModes = "beI";
        private string paramModes = "k";
        private string setParamModes = "l";

        public ChannelMembers(string channel)
        {
            this.channel = channel;
        }

        public int Count
        {
            get { return modes.Count; }
        }

        // A new connection: nothing is known.
        public void Clear()
        {
            modes.Clear();
            accounts.Clear();
        }

        public bool IsOperator(string nick)
        {
            string m;
            if (nick == null || !modes.TryGetValue(nick, out m)) {
                return false;
            }
            foreach (char c in m) {
                if (OperatorModes.IndexOf(c) >= 0) {
                    return true;
                }
            }
            return false;
        }

        // The account the server says `nick` is logged in as; null for none
        // or unknown.
        public string AccountOf(string nick)
        {
            string a;
            return nick != null && accounts.TryGetValue(nick, out a) ? a : null;
        }

        // Takes in one line of the connection; `me` is the client's nick.
        public void Apply(IrcLine line, string me)
        {
            string nick = line.Nick;
            switch (line.Command) {
            case "005":
                Supported(line);
                break;
            case "353":
                // me, symbol, channel, names
                if (line.Params.Count >= 4 && Same(line.Params[2], channel)) {
                    foreach (string entry in line.Params[3].Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries)) {
                        Named(entry);
                    }
                }
                break;
            case "JOIN":
                if (nick == null || !Same(line.Param(0), channel)) {
                    break;
                }
                if (Same(nick, me)) {
                    modes.Clear();
                }
                modes[nick] = "";
                // extended-join: JOIN #channel account :real name
                if (line.Params.Count >= 3) {
                    SetAccount(nick, line.Params[1]);
                }
                break;
            case "PART":
                if (nick != null && Same(line.Param(0), channel)) {
                    Leave(nick, me);
                }
                break;
            case "KICK":
                if (Same(line.Param(0), channel) && line.Param(1) != null) {
                    Leave(line.Param(1), me);
                }
                break;
            case "QUIT":
                if (nick != null) {
                    modes.Remove(nick);
                    accounts.Remove(nick);
                }
                break;
            case "NICK":
                if (nick != null && line.Param(0) != null) {
                    Rename(nick, line.Param(0));
                }
                break;
            case "ACCOUNT":
                if (nick != null && line.Param(0) != null) {
                    SetAccount(nick, line.Param(0));
                }
                break;
            case "MODE":
                if (Same(line.Param(0), channel)) {
                    Mode(line);
                }
                break;
            }
        }

        private void Named(string entry)
        {
            int i = 0;
            string m = "";
            while (i < entry.Length && prefixChars.IndexOf(entry[i]) >= 0) {
                m += prefixModes[prefixChars.IndexOf(entry[i])];
                ++i;
            }
            string nick = entry.Substring(i);
            // userhost-in-names: nick!user@host
            int bang = nick.IndexOf('!');
            if (bang >= 0) {
                nick = nick.Substring(0, bang);
            }
            if (nick.Length > 0) {
                modes[nick] = m;
            }
        }

        private void Mode(IrcLine line)
        {
            var arguments = new Queue<string>();
            var changes = new List<string>();
            for (int i = 1; i < line.Params.Count; ++i) {
                string p = line.Params[i];
                if (p.Length > 0 && (p[0] == '+' || p[0] == '-')) {
                    changes.Add(p);
                } else {
                    arguments.Enqueue(p);
                }
            }
            foreach (string change in changes) {
                bool adding = true;
                foreach (char c in change) {
                    if (c == '+' || c == '-') {
                        adding = c == '+';
                        continue;
                    }
                    if (prefixModes.IndexOf(c) >= 0) {
                        if (arguments.Count == 0) {
                            return;
                        }
                        string nick = arguments.Dequeue();
                        string m;
                        if (!modes.TryGetValue(nick, out m)) {
                            m = "";
                        }
                        m = m.Replace(c.ToString(), "");
                        modes[nick] = adding ? m + c : m;
                    } else if (listModes.IndexOf(c) >= 0 || paramModes.IndexOf(c) >= 0 ||
                               (adding && setParamModes.IndexOf(c) >= 0)) {
                        if (arguments.Count > 0) {
                            arguments.Dequeue();
                        }
                    }
                }
            }
        }

        private void Supported(IrcLine line)
        {
            for (int i = 1; i < line.Params.Count - 1; ++i) {
                string token = line.Params[i];
                if (token.StartsWith("PREFIX=(", StringComparison.Ordinal)) {
                    int close = token.IndexOf(')');
                    if (close > 8) {
                        string m = token.Substring(8, close - 8);
                        string c = token.Substring(close + 1);
                        if (m.Length == c.Length) {
                            prefixModes = m;
                            prefixChars = c;
                        }
                    }
                } else if (token.StartsWith("CHANMODES=", StringComparison.Ordinal)) {
                    string[] kinds = token.Substring(10).Split(',');
                    if (kinds.Length >= 3) {
                        listModes = kinds[0];
                        paramModes = kinds[1];
                        setParamModes = kinds[2];
                    }
                }
            }
        }

        private void SetAccount(string nick, string account)
        {
            if (string.IsNullOrEmpty(account) || account == "*") {
                accounts.Remove(nick);
            } else {
                accounts[nick] = account;
            }
        }

        private void Leave(string nick, string me)
        {
            // Away from a shared channel, the server no longer tells of a
            // member's account.
            if (Same(nick, me)) {
                Clear();
                return;
            }
            modes.Remove(nick);
            accounts.Remove(nick);
        }

        private void Rename(string from, string to)
        {
            string m;
            if (modes.TryGetValue(from, out m)) {
                modes.Remove(from);
                modes[to] = m;
            }
            string a;
            if (accounts.TryGetValue(from, out a)) {
                accounts.Remove(from);
                accounts[to] = a;
            }
        }

        private static bool Same(string a, string b)
        {
            return a != null && b != null && string.Equals(a, b, StringComparison.OrdinalIgnoreCase);
        }
    }
}
