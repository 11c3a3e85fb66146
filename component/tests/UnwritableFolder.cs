// A folder that the test can make unwritable, read-only or full, and
// writable again. As root (whom file modes do not stop) the folder is a small
// tmpfs of its own, remounted read-only or filled to its last byte; as
// another user its mode is taken away (read-only and full are then both a
// folder that can't be written). The mount is undone on Dispose.
using System;
using System.Diagnostics;
using System.IO;

namespace MirovanMusicBLL.Tests
{
    public sealed class UnwritableFolder : IDisposable
    {
        private readonly bool mounted;

        public UnwritableFolder(string path)
        {
            Path = path;
            Directory.CreateDirectory(path);
            if (Environment.UserName == "root" || Run("id", "-u").Trim() == "0") {
                string error = RunStatus("mount", "-t tmpfs -o size=1m,mode=0755 mirovan-test \"" + path + "\"");
                Check.True(error == null, "a small tmpfs for the state folder (root needs one: modes do not stop root): " +
                                              error);
                mounted = true;
            }
        }

        public string Path { get; private set; }

        public void ReadOnly()
        {
            if (mounted) {
                Check.True(RunStatus("mount", "-o remount,ro \"" + Path + "\"") == null, "remount read-only");
            } else {
                Check.True(RunStatus("chmod", "0555 \"" + Path + "\"") == null, "chmod 0555");
            }
        }

        // Fills the folder's file system to its last byte.
        public void Full()
        {
            if (!mounted) {
                ReadOnly();
                return;
            }
            RunStatus("dd", "if=/dev/zero of=\"" + System.IO.Path.Combine(Path, "filler") + "\" bs=4k");
            Check.True(RunStatus("dd", "if=/dev/zero of=\"" + System.IO.Path.Combine(Path, "filler2") + "\" bs=1 count=4096") != null,
                       "the folder is full");
        }

        public void Writable()
        {
            if (mounted) {
                Check.True(RunStatus("mount", "-o remount,rw \"" + Path + "\"") == null, "remount read-write");
                foreach (string f in new[] { "filler", "filler2" }) {
                    string p = System.IO.Path.Combine(Path, f);
                    if (File.Exists(p)) {
                        File.Delete(p);
                    }
                }
            } else {
                Check.True(RunStatus("chmod", "0755 \"" + Path + "\"") == null, "chmod 0755");
            }
        }

        public void Dispose()
        {
            if (mounted) {
                RunStatus("umount", "\"" + Path + "\"");
            } else {
                RunStatus("chmod", "0755 \"" + Path + "\"");
            }
        }

        private static string Run(string program, string arguments)
        {
            var info = new ProcessStartInfo(program, arguments) { UseShellExecute = false, RedirectStandardOutput = true,
                                                                  RedirectStandardError = true };
            using (Process p = Process.Start(info)) {
                string output = p.StandardOutput.ReadToEnd();
                p.StandardError.ReadToEnd();
                p.WaitForExit();
                return output;
            }
        }

        // Null when the program succeeded, else what it said.
        private static string RunStatus(string program, string arguments)
        {
            var info = new ProcessStartInfo(program, arguments) { UseShellExecute = false, RedirectStandardOutput = true,
                                                                  RedirectStandardError = true };
            using (Process p = Process.Start(info)) {
                p.StandardOutput.ReadToEnd();
                string error = p.StandardError.ReadToEnd();
                p.WaitForExit();
                return p.ExitCode == 0 ? null : program + " " + arguments + ": " + error.Trim();
            }
        }
    }
}
