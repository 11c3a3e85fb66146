// The body of a "Control:" command: the streamer's control verb and, for the
// verbs about one request, its number. "state" asks for the room's state.
//
//     state | skip | pause | resume | clear
//     remove N | front N | blockuser N | blocksong N      N: 1 to 999999999999999999
using System.Globalization;

namespace MirovanMusicBLL.Requests
{
    public sealed class ControlCommand
    {
        public enum Parse
        {
            Ok,
            UnknownVerb,
            BadArgument,
        }

        // Null verb: "state".
        public ControlVerb? Verb { get; private set; }
        public long Id { get; private set; }

        public static bool TakesId(ControlVerb verb)
        {
            return verb == ControlVerb.Remove || verb == ControlVerb.Front || verb == ControlVerb.BlockUser ||
                   verb == ControlVerb.BlockSong;
        }

        public static Parse TryParse(string body, out ControlCommand command)
        {
            command = null;
            body = body ?? "";
            int space = body.IndexOf(' ');
            string verbText = space < 0 ? body : body.Substring(0, space);
            string arg = space < 0 ? null : body.Substring(space + 1);
            ControlVerb? verb;
            switch (verbText) {
            case "state":
                verb = null;
                break;
            case "skip":
                verb = ControlVerb.Skip;
                break;
            case "pause":
                verb = ControlVerb.Pause;
                break;
            case "resume":
                verb = ControlVerb.Resume;
                break;
            case "clear":
                verb = ControlVerb.Clear;
                break;
            case "remove":
                verb = ControlVerb.Remove;
                break;
            case "front":
                verb = ControlVerb.Front;
                break;
            case "blockuser":
                verb = ControlVerb.BlockUser;
                break;
            case "blocksong":
                verb = ControlVerb.BlockSong;
                break;
            default:
                return Parse.UnknownVerb;
            }
            long id = 0;
            if (verb.HasValue && TakesId(verb.Value)) {
                if (arg == null || arg.Length == 0 || arg.Length > 18 ||
                    !long.TryParse(arg, NumberStyles.None, CultureInfo.InvariantCulture, out id) || id <= 0) {
                    return Parse.BadArgument;
                }
            } else if (arg != null) {
                return Parse.BadArgument;
            }
            command = new ControlCommand { Verb = verb, Id = id };
            return Parse.Ok;
        }
    }
}
