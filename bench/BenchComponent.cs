// The smallest component: Command answers with the length of its command.
namespace MirovanMusicBLL
{
    public static class MirovanMusicBLL
    {
        public static int Command(string command)
        {
            return command.Length;
        }
    }
}
