// A live room as the component serves it after "start", without the
// plug-in: the room's runner with its own config and data folders (the
// user's folders are never touched), the lines it shows and its log.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using MirovanMusicBLL.Requests;
using Newtonsoft.Json;

namespace MirovanMusicBLL.Tests
{
    public sealed class LiveRoom : IDisposable
    {
        private readonly List<string> shown = new List<string>();
        private readonly List<string> logged = new List<string>();
        private readonly TempFolder home;
        private readonly bool ownHome;
        private readonly Action<string> show;
        private readonly Dictionary<string, string> viewTexts = new Dictionary<string, string>();

        // settings: the component's settings file (null for none).
        // show: also told each line shown (on the worker thread).
        public LiveRoom(string room, object settings, Action<ComponentSettings> change = null, TempFolder home = null,
                        Action<string> show = null)
        {
            this.show = show;
            ownHome = home == null;
            this.home = home ?? new TempFolder();
            Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", Path.Combine(this.home.Path, "config"));
            Environment.SetEnvironmentVariable("XDG_DATA_HOME", Path.Combine(this.home.Path, "data"));
            if (settings != null) {
                Directory.CreateDirectory(LocalSettings.ConfigFolder());
                File.WriteAllText(LocalSettings.DefaultPath(), JsonConvert.SerializeObject(settings));
            }
            var s = new ComponentSettings { RoomId = room, OrderPrice = 0, ColdMode = 0, LimitMode = 0,
                                            FreePlayMode = 0 };
            if (change != null) {
                change(s);
            }
            string refusal, lineText;
            Runner = RoomRunner.Start(s, DataFolder(), Show, Log, out refusal, out lineText, (view, text) => {
                lock (viewTexts) {
                    viewTexts[view] = text;
                }
            });
            if (Runner == null) {
                throw new CheckFailed("the room did not start: " + refusal);
            }
        }

        public RoomRunner Runner { get; private set; }

        public TempFolder Home
        {
            get { return home; }
        }

        public static string DataFolder()
        {
            string folder = Environment.GetEnvironmentVariable("MIROVAN_COMPONENT_DATA");
            Check.True(!string.IsNullOrEmpty(folder), "MIROVAN_COMPONENT_DATA names the data folder");
            return folder;
        }

        public string Line()
        {
            lock (shown) {
                return shown.Count == 0 ? "" : shown[shown.Count - 1];
            }
        }

        // The latest text of a view ("" before any).
        public string View(string name)
        {
            lock (viewTexts) {
                string text;
                return viewTexts.TryGetValue(name, out text) ? text : "";
            }
        }

        // Every line shown so far.
        public List<string> Lines()
        {
            lock (shown) {
                return new List<string>(shown);
            }
        }

        public string LogText()
        {
            lock (logged) {
                return string.Join("\n", logged);
            }
        }

        public int Logged(string part)
        {
            lock (logged) {
                return logged.Count(l => l.Contains(part));
            }
        }

        // The waiting titles in order, read on the worker thread.
        public string Queue()
        {
            return Engine(e => string.Join(",", e.Queue.Entries.Select(q => q.Song.Title)));
        }

        // A value of the engine, read on the worker thread.
        public T Engine<T>(Func<SongRequestEngine, T> read)
        {
            T value = default(T);
            var done = new System.Threading.ManualResetEventSlim();
            Runner.Worker.Post(e => {
                value = read(e);
                done.Set();
            });
            Check.True(done.Wait(TimeSpan.FromSeconds(10)), "the worker answers");
            return value;
        }

        public void Stop()
        {
            if (Runner != null) {
                Check.True(Runner.Stop(), "the room's threads end");
                Runner = null;
            }
        }

        public void Dispose()
        {
            Stop();
            if (ownHome) {
                home.Dispose();
            }
        }

        private void Show(string line)
        {
            lock (shown) {
                shown.Add(line);
            }
            if (show != null) {
                show(line);
            }
        }

        private void Log(string line)
        {
            lock (logged) {
                logged.Add(line);
            }
        }
    }
}
