// The song-request engine: started and stopped by the component's commands.
using System;

namespace MirovanMusicBLL
{
    public sealed class SongRequestService
    {
        private static readonly SongRequestService current = new SongRequestService();

        private SongRequestService()
        {
        }

        // The one engine of the component, from "init:" to "quit".
        public static SongRequestService Current
        {
            get { return current; }
        }

        // Begins the work with the given settings; componentFolder is the
        // folder that holds the component's assembly.
        public void Start(ComponentSettings s, string componentFolder)
        {
        }

        // Ends the work; calling it when nothing runs does nothing.
        public void Stop()
        {
        }
    }
}
