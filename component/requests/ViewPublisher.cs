// Sends the overlay's views whenever one of them changes: each view's text
// goes out once per change, in the order given, and a view that has not
// changed since it was last sent is not sent again.
using System;
using System.Collections.Generic;

namespace MirovanMusicBLL.Requests
{
    public sealed class ViewPublisher
    {
        private readonly Func<string, string, bool> send;
        private readonly Dictionary<string, string> sent = new Dictionary<string, string>();

        // send(view, text) sends one view's text; false when it could not be
        // sent (the work is stopping): nothing more is sent then.
        public ViewPublisher(Func<string, string, bool> send)
        {
            if (send == null) {
                throw new ArgumentNullException("send");
            }
            this.send = send;
        }

        // Sends the views whose text differs from the one last sent. False
        // when a send was refused; that view counts as not sent.
        public bool Publish(IEnumerable<KeyValuePair<string, string>> views)
        {
            foreach (KeyValuePair<string, string> view in views) {
                string text = view.Value ?? "";
                string last;
                if (sent.TryGetValue(view.Key, out last) && last == text) {
                    continue;
                }
                if (!send(view.Key, text)) {
                    return false;
                }
                sent[view.Key] = text;
            }
            return true;
        }
    }
}
