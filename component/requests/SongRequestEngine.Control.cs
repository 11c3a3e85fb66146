// The streamer's controls from outside the chat (the host's buttons, hotkeys
// and remote requests): each runs as the streamer's own chat command would,
// with the same rules, log line and answer in the chat. And the latest
// answers the desk gave, for whoever shows the room's state.
using System.Collections.Generic;
using System.Globalization;

namespace MirovanMusicBLL.Requests
{
    public enum AnswerKind
    {
        Accepted,
        Refused,
        Skip,
        Command,
    }

    public sealed class DeskAnswer
    {
        public DeskAnswer(AnswerKind kind, string user, string text, double at)
        {
            Kind = kind;
            User = user ?? "";
            Text = text ?? "";
            At = at;
        }

        public AnswerKind Kind { get; private set; }
        public string User { get; private set; }
        public string Text { get; private set; }
        public double At { get; private set; }
    }

    public enum ControlVerb
    {
        Skip,
        Pause,
        Resume,
        Clear,
        Remove,
        Front,
        BlockUser,
        BlockSong,
    }

    public sealed partial class SongRequestEngine
    {
        // How many of the latest answers are kept.
        public const int AnswersKept = 8;

        private readonly List<DeskAnswer> answers = new List<DeskAnswer>();

        // The latest answers, oldest first.
        public IList<DeskAnswer> Answers
        {
            get { return answers.AsReadOnly(); }
        }

        // Runs one of the streamer's controls as `streamer`, now. `id` names
        // the request for the verbs that take one (a waiting request, or the
        // playing one for the blocks). False when there was nothing to act on
        // (nothing plays, the request has gone); that is logged.
        public bool Control(ControlVerb verb, long id, string streamer)
        {
            var m = new ChatMessage(now, streamer, "", 0, true);
            switch (verb) {
            case ControlVerb.Skip:
                if (Playing == null) {
                    log("Skip by " + m.User + ": nothing is playing.");
                    return false;
                }
                SkipByHost(m);
                return true;
            case ControlVerb.Pause:
                RunAndAnswer(CommandKind.Pause, "", m);
                return true;
            case ControlVerb.Resume:
                RunAndAnswer(CommandKind.Resume, "", m);
                return true;
            case ControlVerb.Clear:
                RunAndAnswer(CommandKind.Clear, "", m);
                return true;
            }
            QueueEntry waiting = queue.Find(id);
            int place = waiting == null ? 0 : queue.Entries.IndexOf(waiting) + 1;
            QueueEntry entry = waiting ?? (Playing != null && Playing.Entry.Id == id ? Playing.Entry : null);
            bool onlyWaiting = verb == ControlVerb.Remove || verb == ControlVerb.Front;
            if (entry == null || (onlyWaiting && waiting == null)) {
                log(string.Format(CultureInfo.InvariantCulture, "Command {0} by {1} (request {2}): that request is no longer {3}.",
                                  Describe(verb), m.User, id, onlyWaiting ? "waiting" : "waiting or playing"));
                return false;
            }
            string placeText = place.ToString(CultureInfo.InvariantCulture);
            switch (verb) {
            case ControlVerb.Remove:
                RunAndAnswer(CommandKind.Remove, placeText, m);
                break;
            case ControlVerb.Front:
                RunAndAnswer(CommandKind.Front, placeText, m);
                break;
            case ControlVerb.BlockUser:
                RunAndAnswer(CommandKind.BlockUser, entry.User, m);
                break;
            default:
                RunAndAnswer(CommandKind.BlockSong, entry.Song.Title, m);
                break;
            }
            return true;
        }

        private static string Describe(ControlVerb verb)
        {
            switch (verb) {
            case ControlVerb.Remove:
                return CommandWords.Describe(CommandKind.Remove);
            case ControlVerb.Front:
                return CommandWords.Describe(CommandKind.Front);
            case ControlVerb.BlockUser:
                return CommandWords.Describe(CommandKind.BlockUser);
            default:
                return CommandWords.Describe(CommandKind.BlockSong);
            }
        }

        private void Remember(AnswerKind kind, string user, string text)
        {
            if (string.IsNullOrEmpty(text)) {
                return;
            }
            answers.Add(new DeskAnswer(kind, user, text, now));
            if (answers.Count > AnswersKept) {
                answers.RemoveRange(0, answers.Count - AnswersKept);
            }
        }
    }
}
