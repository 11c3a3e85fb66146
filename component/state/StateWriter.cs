// Writes a room's state file on a thread of its own, so that the engine's
// thread never waits for the disk (a flush takes milliseconds). The engine
// hands over a snapshot after each change with what to do once it is on
// disk; snapshots that queue up while a write runs are written once, as the
// newest, since each one holds everything before it.
using System;
using System.Collections.Generic;
using System.Threading;

namespace MirovanMusicBLL.State
{
    public sealed class StateWriter
    {
        private readonly StateFile file;
        private readonly Action<string> log;
        private readonly object sync = new object();
        private readonly List<Action<bool>> waiting = new List<Action<bool>>();
        private RoomState newest;
        private bool stopping;
        private bool failing;
        private Thread thread;

        public StateWriter(StateFile file, Action<string> log)
        {
            if (file == null) {
                throw new ArgumentNullException("file");
            }
            this.file = file;
            this.log = log ?? (line => { });
        }

        public StateFile File
        {
            get { return file; }
        }

        public void Start()
        {
            thread = new Thread(Run) { IsBackground = true, Name = "MirovanMusic state file" };
            thread.Start();
        }

        // Queues `state` to be written; each of `then` runs on the writer's
        // thread afterwards, told whether the write succeeded.
        public void Submit(RoomState state, IEnumerable<Action<bool>> then)
        {
            lock (sync) {
                newest = state;
                waiting.AddRange(then);
                Monitor.Pulse(sync);
            }
        }

        // Writes what is queued, then ends the thread. True when it ended.
        public bool Stop(TimeSpan timeout)
        {
            lock (sync) {
                stopping = true;
                Monitor.Pulse(sync);
            }
            return thread == null || thread.Join(timeout);
        }

        private void Run()
        {
            while (true) {
                RoomState state;
                List<Action<bool>> then;
                lock (sync) {
                    while (newest == null && !stopping) {
                        Monitor.Wait(sync);
                    }
                    if (newest == null) {
                        return;
                    }
                    state = newest;
                    newest = null;
                    then = new List<Action<bool>>(waiting);
                    waiting.Clear();
                }
                bool saved = Write(state);
                foreach (Action<bool> a in then) {
                    try {
                        a(saved);
                    } catch (Exception) {
                        // What waits for the write must not end the writer.
                    }
                }
            }
        }

        // False (logged once until it works again) when the file cannot be
        // written.
        private bool Write(RoomState state)
        {
            try {
                file.Save(state);
                if (failing) {
                    failing = false;
                    log("The state file " + file.FilePath + " is written again.");
                }
                return true;
            } catch (Exception e) {
                if (!failing) {
                    failing = true;
                    log(Requests.LogText.Sentence("The state file " + file.FilePath + " could not be written: " +
                                                  e.Message));
                }
                return false;
            }
        }
    }
}
