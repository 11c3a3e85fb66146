// Lets a worker thread send notifications until its work is stopped, and
// tells the stopping thread whether the worker is inside a send.
//
// A notification is a synchronous SendMessageW to the plug-in's window, which
// its owner thread handles while it pumps messages. When "stop" arrives on
// that same thread, a worker caught inside a send cannot finish until the
// stopping call returns, so the stopper must not wait for it; a worker that
// is not sending can be joined at once.
using System;

namespace MirovanMusicBLL.Requests
{
    public sealed class SendGate
    {
        private readonly object sync = new object();
        private bool closed;
        private bool sending;

        public bool IsClosed
        {
            get {
                lock (sync) {
                    return closed;
                }
            }
        }

        // Runs `send` unless the gate is closed; false when it was closed.
        public bool TrySend(Action send)
        {
            lock (sync) {
                if (closed) {
                    return false;
                }
                sending = true;
            }
            try {
                send();
            } finally {
                lock (sync) {
                    sending = false;
                }
            }
            return true;
        }

        // Closes the gate: no send begins after this. Returns true when a send
        // is under way at this moment.
        public bool Close()
        {
            lock (sync) {
                closed = true;
                return sending;
            }
        }
    }
}
