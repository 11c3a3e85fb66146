// The "Control:" commands: the streamer's controls from the plug-in's side
// (the host's buttons, hotkeys, remote requests), and the room's state it
// watches. The command is answered on the plug-in's thread from what the
// room's worker last published; the control itself runs on the worker, as
// the streamer's chat command would.
using System;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL
{
    public sealed class RoomControl
    {
        // Results of a "Control:" command: the first three are the command
        // entry's own (Done, UnknownCommand, BadPayload).
        public const int Done = 0;
        public const int UnknownVerb = -1;
        public const int BadArgument = -2;
        public const int NoRoom = -4;
        public const int UnknownRequest = -5;
        public const int NothingPlaying = -6;

        private static readonly RoomControl current = new RoomControl();
        private volatile bool watched;

        public static RoomControl Current
        {
            get { return current; }
        }

        // Someone asked for the room's state: it is sent from now on.
        public bool Watched
        {
            get { return watched; }
        }

        // Forgets the watcher (the plug-in is going away).
        public void Reset()
        {
            watched = false;
        }

        // Runs one "Control:" body for the room `runner` serves (null: none).
        public int Run(string body, RoomRunner runner)
        {
            ControlCommand command;
            switch (ControlCommand.TryParse(body, out command)) {
            case ControlCommand.Parse.UnknownVerb:
                return UnknownVerb;
            case ControlCommand.Parse.BadArgument:
                return BadArgument;
            }
            if (!command.Verb.HasValue) {
                watched = true;
                if (runner == null) {
                    Notifier.ShowRoomState(RoomStateText.NotRunning());
                } else {
                    runner.States.Resend();
                    runner.Worker.Post(e => { });
                }
                return Done;
            }
            if (runner == null) {
                return NoRoom;
            }
            ControlVerb verb = command.Verb.Value;
            long id = command.Id;
            if (verb == ControlVerb.Skip && !runner.States.Playing) {
                return NothingPlaying;
            }
            if (ControlCommand.TakesId(verb) &&
                !runner.States.Knows(id, verb == ControlVerb.BlockUser || verb == ControlVerb.BlockSong)) {
                return UnknownRequest;
            }
            string streamer = runner.Streamer;
            runner.Worker.Post(e => e.Control(verb, id, streamer));
            return Done;
        }
    }
}
