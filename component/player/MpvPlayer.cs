// The player process, owned and watched: started idle with a control
// channel in a private folder, asked every so often whether it still
// answers, and started again when it dies or hangs. Its events reach the
// owner through IMpvListener. On Stop it is asked to quit, then killed if it
// does not, and waited for. It also ends by itself when this process dies:
// it watches the pipe of its standard input.
using System;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Threading;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Player
{
    public interface IMpvListener
    {
        // A player instance is ready for commands (the first, or a new one
        // after the last was lost).
        void Ready(int generation);

        // The instance of that generation is gone: it died, hung or was stopped.
        void Lost(int generation, string why);

        // An event of the instance of that generation.
        void Event(int generation, JObject e);

        // No instance could be started; another try follows.
        void Unavailable(string why);
    }

    public sealed class MpvPlayer : IDisposable
    {
        private sealed class Instance
        {
            public int Generation;
            public Process Process;
            public PrivateFolder Folder;
            public MpvConnection Channel;
            public string Address;
            // Windows: ends the player with this process.
            public ProcessJob Job;
        }

        private static readonly TimeSpan MaxRetryDelay = TimeSpan.FromSeconds(30);

        private readonly MpvOptions options;
        private readonly IMpvListener listener;
        private readonly Action<string> log;
        private readonly ManualResetEvent stopping = new ManualResetEvent(false);
        private readonly AutoResetEvent wake = new AutoResetEvent(false);
        private volatile Instance current;
        private Thread thread;
        private int generation;

        public MpvPlayer(MpvOptions options, IMpvListener listener, Action<string> log)
        {
            if (options == null) {
                throw new ArgumentNullException("options");
            }
            if (listener == null) {
                throw new ArgumentNullException("listener");
            }
            this.options = options;
            this.listener = listener;
            this.log = log ?? (l => { });
        }

        public bool IsReady
        {
            get {
                Instance i = current;
                return i != null && !i.Channel.IsClosed;
            }
        }

        // The process id of the running instance, or 0.
        public int ProcessId
        {
            get {
                Instance i = current;
                try {
                    return i == null ? 0 : i.Process.Id;
                } catch (InvalidOperationException) {
                    return 0;
                }
            }
        }

        // The control channel of the running instance (a socket path, or a
        // pipe name on Windows), or null.
        public string ControlAddress
        {
            get {
                Instance i = current;
                return i == null ? null : i.Address;
            }
        }

        public int Generation
        {
            get {
                Instance i = current;
                return i == null ? 0 : i.Generation;
            }
        }

        public void Start()
        {
            if (thread != null) {
                return;
            }
            stopping.Reset();
            thread = new Thread(Supervise) { IsBackground = true, Name = "MirovanMusic player" };
            thread.Start();
        }

        // Ends the player and waits for it. True when all has ended in time.
        public bool Stop(TimeSpan timeout)
        {
            stopping.Set();
            wake.Set();
            if (thread == null) {
                return true;
            }
            bool ended = thread.Join(timeout);
            if (ended) {
                thread = null;
            }
            return ended;
        }

        public void Dispose()
        {
            Stop(TimeSpan.FromSeconds(5));
        }

        // Sends a command to the running instance and returns its reply's
        // data. Throws IOException when no instance runs or it went away,
        // TimeoutException, or MpvCommandException when it refused.
        public JToken Command(int expectedGeneration, params object[] command)
        {
            Instance i = current;
            if (i == null || (expectedGeneration != 0 && i.Generation != expectedGeneration)) {
                throw new IOException("the player is not running");
            }
            try {
                return i.Channel.Request(options.AnswerTimeout, command);
            } catch (TimeoutException) {
                // Let the supervisor look now rather than at its next round.
                wake.Set();
                throw;
            }
        }

        private void Supervise()
        {
            TimeSpan retry = TimeSpan.FromSeconds(1);
            try {
                while (!stopping.WaitOne(0)) {
                    Instance i = current;
                    if (i == null) {
                        try {
                            i = Launch();
                            retry = TimeSpan.FromSeconds(1);
                        } catch (Exception e) {
                            if (!(e is IOException || e is System.ComponentModel.Win32Exception ||
                                  e is InvalidOperationException || e is TimeoutException ||
                                  e is MpvCommandException)) {
                                throw;
                            }
                            log(string.Format(CultureInfo.InvariantCulture,
                                              "the player could not start: {0}; trying again in {1} s", e.Message,
                                              retry.TotalSeconds));
                            listener.Unavailable(e.Message);
                            stopping.WaitOne(retry);
                            retry = TimeSpan.FromTicks(Math.Min(retry.Ticks * 2, MaxRetryDelay.Ticks));
                            continue;
                        }
                        current = i;
                        listener.Ready(i.Generation);
                        continue;
                    }
                    WaitHandle.WaitAny(new WaitHandle[] { stopping, wake }, options.PingInterval);
                    if (stopping.WaitOne(0)) {
                        break;
                    }
                    string trouble = Check(i);
                    if (trouble != null) {
                        log("the player " + trouble + "; starting it again");
                        current = null;
                        End(i, false);
                        listener.Lost(i.Generation, trouble);
                    }
                }
            } catch (Exception e) {
                // No exception may leave the thread: it would end the host.
                log("supervision stopped by an error: " + e.Message);
            } finally {
                Instance last = current;
                current = null;
                if (last != null) {
                    End(last, true);
                    listener.Lost(last.Generation, "stopped");
                }
            }
        }

        // Null when the instance is well, else what is wrong with it.
        private string Check(Instance i)
        {
            if (i.Process.HasExited) {
                return "ended by itself (exit code " + i.Process.ExitCode.ToString(CultureInfo.InvariantCulture) + ")";
            }
            if (i.Channel.IsClosed) {
                return "closed its control channel";
            }
            try {
                i.Channel.Request(options.AnswerTimeout, "get_property", "pid");
                return null;
            } catch (TimeoutException) {
                return string.Format(CultureInfo.InvariantCulture, "did not answer within {0} s",
                                     options.AnswerTimeout.TotalSeconds);
            } catch (IOException) {
                return i.Process.HasExited ? "ended by itself" : "closed its control channel";
            } catch (MpvCommandException) {
                return null;
            }
        }

        private Instance Launch()
        {
            bool windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
            var i = new Instance { Generation = Interlocked.Increment(ref generation) };
            string address;
            if (windows) {
                address = "mirovan-mpv-" + Guid.NewGuid().ToString("N");
            } else {
                i.Folder = PrivateFolder.Create("mirovan-mpv");
                address = Path.Combine(i.Folder.Path, "control.sock");
            }
            i.Address = address;
            string serverName = windows ? @"\\.\pipe\" + address : address;
            var info = new ProcessStartInfo(options.Program, CommandLine.Join(options.Arguments(serverName, !windows), windows)) {
                UseShellExecute = false,
                RedirectStandardInput = true,
                CreateNoWindow = true,
            };
            try {
                try {
                    i.Process = Process.Start(info);
                } catch (System.ComponentModel.Win32Exception e) {
                    // The runtime's own words ("Cannot find the specified
                    // file") say nothing of what to do.
                    string why = e.NativeErrorCode == 2 ? "there is no such program"
                                                        : "error " + e.NativeErrorCode.ToString(CultureInfo.InvariantCulture);
                    throw new IOException(string.Format(CultureInfo.InvariantCulture,
                                                        "the program \"{0}\" could not be run ({1}); install the player " +
                                                            "(the Debian package mpv) or set \"player\" in the component's " +
                                                            "settings file to its full path",
                                                        options.Program, why));
                }
                if (i.Process == null) {
                    throw new IOException(options.Program + " did not start");
                }
                if (windows) {
                    try {
                        i.Job = ProcessJob.Hold(i.Process);
                    } catch (System.ComponentModel.Win32Exception e) {
                        log("the player is not tied to this process (" + e.Message +
                            "); it may outlive a crash of the host");
                    }
                }
                int gen = i.Generation;
                i.Channel = MpvConnection.Connect(address, options.StartTimeout, e => listener.Event(gen, e),
                                                  () => wake.Set(), log,
                                                  () => i.Process.HasExited || stopping.WaitOne(0));
                i.Channel.Request(options.AnswerTimeout, "observe_property", 1, "time-pos");
                i.Channel.Request(options.AnswerTimeout, "observe_property", 2, "pause");
                log(string.Format(CultureInfo.InvariantCulture, "started (process {0})", i.Process.Id));
                return i;
            } catch (Exception) {
                End(i, false);
                throw;
            }
        }

        // Ends an instance: asked to quit when it is well and this is a
        // stop, killed otherwise or when it does not quit in time.
        private void End(Instance i, bool politely)
        {
            if (i.Channel != null) {
                if (politely && !i.Channel.IsClosed) {
                    try {
                        i.Channel.Request(TimeSpan.FromMilliseconds(500), "quit");
                    } catch (Exception e) {
                        if (!(e is IOException || e is TimeoutException || e is MpvCommandException)) {
                            throw;
                        }
                    }
                }
                i.Channel.Dispose();
            }
            if (i.Process != null) {
                try {
                    if (!i.Process.HasExited && !(politely && i.Process.WaitForExit(1000))) {
                        i.Process.Kill();
                    }
                    i.Process.WaitForExit(5000);
                } catch (InvalidOperationException) {
                } catch (System.ComponentModel.Win32Exception) {
                }
                try {
                    i.Process.StandardInput.Close();
                } catch (Exception e) {
                    if (!(e is IOException || e is InvalidOperationException || e is ObjectDisposedException)) {
                        throw;
                    }
                }
                i.Process.Dispose();
            }
            if (i.Job != null) {
                i.Job.Dispose();
            }
            if (i.Folder != null) {
                i.Folder.Dispose();
            }
        }
    }
}
