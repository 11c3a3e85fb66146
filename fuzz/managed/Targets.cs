// The managed parsers under fuzzing, one line each. A new parser (say the
// IRC line parser of component/chat/) is one more line here: a name, what
// to do with one input line (parse it and check what must hold, with
// Invariant.Holds), and the exceptions the parser documents.
namespace MirovanMusicBLL.Fuzz
{
    public static class Targets
    {
        public static readonly FuzzTarget[] All = {
            new FuzzTarget("replay", ReplayLineTarget.Run),
            new FuzzTarget("irc", IrcLineTarget.Run),
        };
    }
}
