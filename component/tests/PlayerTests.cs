// The real player under the song-request worker: songs play to their end
// and the next follows, a skip stops the sound, the lyric follows the
// player's position, the right song is heard, and the queue goes on when the
// player dies or hangs, a queued file disappears or a file can't be played.
// The player never outlives its host.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;
using MirovanMusicBLL.Library;
using MirovanMusicBLL.Player;
using MirovanMusicBLL.Requests;

namespace MirovanMusicBLL.Tests
{
    public static class PlayerTests
    {
        public static void Register(List<KeyValuePair<string, Action>> cases)
        {
            cases.Add(Case("a song plays to its end, then the next", EndThenNext));
            cases.Add(Case("the right song is heard", RightSong));
            cases.Add(Case("a skip stops the song", Skip));
            cases.Add(Case("pause holds the song, volume is set", PauseAndVolume));
            cases.Add(Case("the catalogue's timer: length, pause, stop", Timer));
            cases.Add(Case("the output devices the form offers", Devices));
            cases.Add(Case("the lyric follows the player's position", LyricsInTime));
            cases.Add(Case("the player killed mid-song: the queue goes on", Killed));
            cases.Add(Case("the player hung: started again", Hung));
            cases.Add(Case("a queued file removed, a file that can't be played", GoneAndBroken));
            cases.Add(Case("the player dies with its host", DiesWithHost));
            cases.Add(Case("a room with music folders plays them", RoomWithMusic));
            cases.Add(Case("no player to be had: the line says so, the request waits", NoPlayer));
        }

        private static KeyValuePair<string, Action> Case(string name, Action a)
        {
            return new KeyValuePair<string, Action>("player: " + name, a);
        }

        private static void EndThenNext()
        {
            using (var rig = new PlayerRig()) {
                string first = rig.Song("first.flac", 1, "第一首");
                string second = rig.Song("second.ogg", 1, "Second Song");
                rig.Start();
                rig.Say("小鱼", "点歌 第一首");
                rig.Say("阿杰", "点歌 second song");
                Check.True(Wait.Until(() => rig.PlayingPath() == first, PlayerRig.Deadline), "the first file plays");
                Check.True(rig.Logged("Finished 第一首 - 测试"), "the first ends by itself");
                Check.True(Wait.Until(() => rig.PlayingPath() == second, PlayerRig.Deadline),
                           "the second file plays next");
                Check.True(rig.Logged("Finished Second Song - 测试"), "the second ends");
                Check.True(Wait.Until(() => rig.PlayingPath() == null, PlayerRig.Deadline), "then the player idles");
                string log = rig.Log();
                Check.True(log.IndexOf("Finished 第一首", StringComparison.Ordinal) <
                               log.IndexOf("Now playing Second Song", StringComparison.Ordinal),
                           "the second starts after the first ended");
            }
        }

        // Two songs of different pitch; the one requested is what the player
        // writes out: as long as the file, not silent, at its pitch.
        private static void RightSong()
        {
            using (var output = new MusicFolder("player-out")) {
                string wav = output.File("heard.wav");
                using (var rig = new PlayerRig("--ao=pcm", "--ao-pcm-file=" + wav, "--audio-format=s16",
                                               "--audio-channels=mono")) {
                    rig.Song("low.flac", 2, "低音", 440);
                    rig.Song("high.flac", 2, "高音", 880);
                    rig.Start();
                    rig.Say("小鱼", "点歌 高音");
                    Check.True(rig.Logged("Finished 高音 - 测试"), "the song ends");
                    Check.True(Wait.Until(() => rig.PlayingPath() == null, PlayerRig.Deadline), "the player idles");
                }
                short[] samples;
                int rate;
                ReadWav(wav, out samples, out rate);
                double seconds = samples.Length / (double)rate;
                Check.True(Math.Abs(seconds - 2) < 0.1, "2 s were played, not " + seconds);
                double rms = Math.Sqrt(samples.Select(s => (double)s * s).Average()) / short.MaxValue;
                Check.True(rms > 0.05, "the sound is not silence (RMS " + rms + ")");
                int crossings = 0;
                for (int i = 1; i < samples.Length; ++i) {
                    if ((samples[i - 1] < 0) != (samples[i] < 0)) {
                        ++crossings;
                    }
                }
                double hertz = crossings / 2.0 / seconds;
                Check.True(Math.Abs(hertz - 880) < 30, "the high song was played (" + hertz + " Hz)");
            }
        }

        private static void Skip()
        {
            RequestRules rules = Fixtures.Open();
            rules.HostCommands = RequestRules.SplitCommands("切歌");
            using (var rig = new PlayerRig()) {
                string longSong = rig.Song("long.flac", 60, "很长的歌");
                string next = rig.Song("next.flac", 60, "下一首歌");
                rig.Start(rules);
                rig.Say("小鱼", "点歌 很长的歌");
                rig.Say("阿杰", "点歌 下一首歌");
                Check.True(Wait.Until(() => rig.TimePos() > 0.3, PlayerRig.Deadline), "the long song plays");
                Check.Equal(longSong, rig.PlayingPath(), "the long song's file");
                rig.Say("主播", "切歌", true);
                Check.True(Wait.Until(() => rig.PlayingPath() == next, PlayerRig.Deadline),
                           "the player plays the next song after the skip");
                Check.True(Wait.Until(() => rig.TimePos() < 5 && rig.TimePos() >= 0, PlayerRig.Deadline),
                           "from its start");
                rig.Say("主播", "切歌", true);
                Check.True(Wait.Until(() => rig.PlayingPath() == null, PlayerRig.Deadline),
                           "a skip with nothing waiting silences the player");
                Check.True(rig.Logged("Skipped by the streamer: 下一首歌"), "logged");
            }
        }

        private static void Devices()
        {
            string listing = "[W][01.2] pw.conf | can't load config\nList of detected audio devices:\n" +
                             "  'auto' (Autoselect device)\n  'pulse/alsa_output.pci-0000_00_1f.3.analog-stereo' " +
                             "(Built-in Audio (Analog Stereo))\n  'alsa/hw:CARD=PCH,DEV=0' (HDA Intel, ALC (x))\n" +
                             "'not/indented' (no)\n  'unclosed (x)\n";
            Check.Equal("auto|pulse/alsa_output.pci-0000_00_1f.3.analog-stereo|alsa/hw:CARD=PCH,DEV=0",
                        string.Join("|", AudioDevices.Parse(listing)), "the devices of a listing");
            Check.Equal(0, AudioDevices.Parse("").Count, "none in nothing");
            Check.True(AudioDevices.List("mpv", TimeSpan.FromSeconds(20)).Contains("auto"),
                       "the real player lists its default device");
            Check.Equal(0, AudioDevices.List("no-such-player-program", TimeSpan.FromSeconds(5)).Count,
                        "no player: no devices, no error");
        }

        private static void Timer()
        {
            var t = new TimerPlayback();
            var song = new Song("x", "", 10, null);
            double end;
            string why;
            t.Play(song, 100);
            Check.Equal(3.0, t.Position(103), "position");
            Check.True(!t.HasEnded(109.9, out end, out why), "plays for its length");
            t.Pause(true, 105);
            Check.Equal(5.0, t.Position(200), "paused: the position holds");
            Check.True(!t.HasEnded(200, out end, out why), "paused: it does not end");
            t.Pause(false, 200);
            Check.Equal(6.0, t.Position(201), "resumed where it was");
            Check.True(t.HasEnded(205, out end, out why), "ends its length after it began, less the pause");
            Check.Equal(205.0, end, "at that moment");
            Check.Equal(null, why, "played to its end");
            t.Stop();
            Check.True(t.HasEnded(206, out end, out why), "stopped: nothing plays");
        }

        private static void PauseAndVolume()
        {
            using (var rig = new PlayerRig()) {
                rig.Song("held.flac", 30, "暂停的歌");
                rig.Start();
                rig.Say("小鱼", "点歌 暂停的歌");
                Check.True(Wait.Until(() => rig.TimePos() > 0.3, PlayerRig.Deadline), "the song plays");
                rig.Playback.Pause(true, 0);
                Check.True(Wait.Until(() => rig.Property("pause") == "True", PlayerRig.Deadline), "the player pauses");
                double held = rig.TimePos();
                // Read over and over for a second: the player's position
                // stands, and so does the one the lyrics follow. The player
                // may still move it by a few milliseconds after it reports
                // the pause (the audio it had handed out); playing, it would
                // move by the whole second.
                const double Held = 0.05;
                var watch = Stopwatch.StartNew();
                double now = held, followed = held;
                while (watch.ElapsedMilliseconds < 1000 && Math.Abs(now - held) < Held &&
                       Math.Abs(followed - held) < Held) {
                    now = rig.TimePos();
                    followed = rig.Playback.Position(0);
                }
                // With the log: a player started again under load shows there.
                Check.True(Math.Abs(now - held) < Held,
                           "the player's position while paused holds at " + held + ", not " + now + "; the log:\n" +
                               rig.Log());
                Check.True(Math.Abs(followed - held) < Held,
                           "the position the lyrics follow holds at " + held + ", not " + followed + "; the log:\n" +
                               rig.Log());
                rig.Playback.SetVolume(30);
                Check.True(Wait.Until(() => rig.Property("volume") == "30", PlayerRig.Deadline), "the volume is set");
                rig.Playback.Pause(false, 0);
                Check.True(Wait.Until(() => rig.TimePos() > held + 0.2, PlayerRig.Deadline), "it plays on");
                Check.True(rig.Playback.Position(0) > held, "and its position moves on");
            }
        }

        // Each lyric line appears when the player's own position is within
        // 100 ms of its time stamp.
        private static void LyricsInTime()
        {
            double[] stamps = { 0.6, 1.3, 2.1, 2.2, 3.0 };
            var lrc = new StringBuilder();
            for (int i = 0; i < stamps.Length; ++i) {
                lrc.AppendFormat(CultureInfo.InvariantCulture, "[00:{0:00.00}]第{1}句\n", stamps[i], i + 1);
            }
            var seen = new List<KeyValuePair<string, double>>();
            // A null output with a short buffer, so that the position the
            // player reports moves in steps of about 25 ms (50 ms by default).
            using (var rig = new PlayerRig("--ao=null", "--ao-null-buffer=0.05")) {
                rig.Song("sung.flac", 4, "有歌词");
                File.WriteAllText(rig.Music.File("sung.lrc"), lrc.ToString());
                string shown = null;
                rig.OnLine = line => {
                    int at = line.IndexOf("～第", StringComparison.Ordinal);
                    string lyric = at < 0 ? null : line.Substring(at + 1, line.IndexOf('～', at + 1) - at - 1);
                    if (lyric != null && lyric != shown) {
                        shown = lyric;
                        lock (seen) {
                            seen.Add(new KeyValuePair<string, double>(lyric, rig.TimePos()));
                        }
                    }
                };
                rig.Start();
                rig.Say("小鱼", "点歌 有歌词");
                Check.True(Wait.Until(() => rig.View(ViewText.Lyrics) == "第2句\n第3句", PlayerRig.Deadline),
                           "the lyrics view follows the player too");
                Check.True(rig.Logged("Finished 有歌词"), "the song ends");
            }
            lock (seen) {
                Check.Equal(string.Join(",", Enumerable.Range(1, stamps.Length).Select(i => "第" + i + "句")),
                            string.Join(",", seen.Select(s => s.Key)), "every line shown, in order");
                for (int i = 0; i < stamps.Length; ++i) {
                    double late = seen[i].Value - stamps[i];
                    Check.True(Math.Abs(late) <= 0.1,
                               string.Format(CultureInfo.InvariantCulture, "{0} shown at {1:0.000} s, stamp {2} s",
                                             seen[i].Key, seen[i].Value, stamps[i]));
                }
            }
        }

        private static void Killed()
        {
            using (var rig = new PlayerRig()) {
                rig.Song("long.flac", 60, "被打断的歌");
                string after = rig.Song("after.flac", 1, "之后的歌");
                rig.Start();
                rig.Say("小鱼", "点歌 被打断的歌");
                rig.Say("阿杰", "点歌 之后的歌");
                Check.True(Wait.Until(() => rig.TimePos() > 0.3, PlayerRig.Deadline), "the long song plays");
                int pid = rig.Playback.Player.ProcessId;
                Process.GetProcessById(pid).Kill();
                Check.True(rig.Logged("Could not play 被打断的歌 - 测试"), "the lost song is given up");
                Check.True(Wait.Until(() => rig.PlayingPath() == after, PlayerRig.Deadline),
                           "a new player plays the next song");
                Check.True(rig.Playback.Player.ProcessId != pid, "in a new process");
                Check.True(rig.Logged("Finished 之后的歌"), "which plays to its end");
                Check.Contains("被打断的歌》无法播放，已跳过", rig.Replies(), "the chat is told");
            }
        }

        private static void Hung()
        {
            using (var rig = new PlayerRig()) {
                rig.Song("long.flac", 60, "卡住的歌");
                string after = rig.Song("after.flac", 1, "恢复后的歌");
                rig.Start();
                rig.Say("小鱼", "点歌 卡住的歌");
                rig.Say("阿杰", "点歌 恢复后的歌");
                Check.True(Wait.Until(() => rig.TimePos() > 0.3, PlayerRig.Deadline), "the long song plays");
                int pid = rig.Playback.Player.ProcessId;
                AudioFixtures.Run("kill", new[] { "-STOP", pid.ToString(CultureInfo.InvariantCulture) });
                try {
                    Check.True(rig.Logged("did not answer within 1 s"), "the hang is noticed");
                    Check.True(Wait.Until(() => !PlayerRig.ProcessAlive(pid), PlayerRig.Deadline),
                               "the hung player is ended");
                    Check.True(Wait.Until(() => rig.PlayingPath() == after, PlayerRig.Deadline),
                               "a new player plays the next song");
                } finally {
                    if (PlayerRig.ProcessAlive(pid)) {
                        Process.GetProcessById(pid).Kill();
                    }
                }
            }
        }

        private static void GoneAndBroken()
        {
            using (var rig = new PlayerRig()) {
                rig.Song("first.flac", 1, "先放的歌");
                string gone = rig.Song("gone.flac", 1, "被删的歌");
                string broken = rig.Song("broken.flac", 1, "坏掉的歌");
                string last = rig.Song("last.flac", 1, "最后的歌");
                rig.Start();
                rig.Say("小鱼", "点歌 先放的歌");
                rig.Say("阿杰", "点歌 被删的歌");
                rig.Say("老王", "点歌 坏掉的歌");
                rig.Say("小李", "点歌 最后的歌");
                Check.True(rig.Logged("Now playing 先放的歌"), "the first plays");
                // While the first plays: one waiting file goes, another is
                // overwritten with noise after it was indexed.
                File.Delete(gone);
                var noise = new byte[8192];
                new Random(3).NextBytes(noise);
                File.WriteAllBytes(broken, noise);
                Check.True(rig.Logged("Could not play 被删的歌 - 测试, requested by 阿杰: its file is gone"),
                           "the removed file is skipped");
                Check.True(rig.Logged("Could not play 坏掉的歌 - 测试, requested by 老王: the player could not play it"),
                           "the broken file is skipped");
                Check.True(Wait.Until(() => rig.PlayingPath() == last, PlayerRig.Deadline), "the last one plays");
                Check.True(rig.Logged("Finished 最后的歌"), "to its end");
                string replies = rig.Replies();
                Check.Contains("@阿杰 × 《被删的歌》无法播放，已跳过", replies, "the requester of the removed file is told");
                Check.Contains("@老王 × 《坏掉的歌》无法播放，已跳过", replies, "the requester of the broken file is told");
            }
        }

        // The room as "start" makes it, from the component's settings file:
        // the library's index is written, a request plays for real, a second
        // start reads no file again, and stop ends the player.
        private static void RoomWithMusic()
        {
            using (var music = new MusicFolder("room-music"))
            using (var home = new TempFolder()) {
                AudioFixtures.Tone(music.File("song.flac"), 1, "房间里的歌", "测试");
                File.WriteAllText(music.File("song.lrc"), "[00:00.20]房间里的歌词");
                var settings = new Dictionary<string, object> {
                    { "ingest_enabled", true }, { "ingest_port", 0 }, { "music_folders", new[] { music.Path } },
                    { "audio_output", "null" }, { "volume", 50 },
                };
                using (var room = new LiveRoom("4243", settings, null, home)) {
                    Check.True(Wait.Until(() => room.Logged("Music library: 1 audio files (1 added") == 1,
                                          PlayerRig.Deadline),
                               "the folders are read");
                    Check.Equal(1, room.Logged("0 songs in the music library's index"), "no index before");
                    room.Runner.Worker.Post(new Chat.ChatLine("小鱼", "点歌 房间里的歌", 0, false), null);
                    Check.True(Wait.Until(() => room.Line().Contains("～房间里的歌词～"), PlayerRig.Deadline),
                               "the lyric is shown");
                    Check.True(Wait.Until(() => room.Logged("Finished 房间里的歌 - 测试") == 1, PlayerRig.Deadline),
                               "the song plays to its end");
                    int pid = room.Runner.Player.Player.ProcessId;
                    Check.True(pid != 0 && PlayerRig.ProcessAlive(pid), "the player runs");
                    Check.True(File.Exists(LocalSettings.LibraryIndexPath()), "the index is kept");
                    room.Stop();
                    Check.True(!PlayerRig.ProcessAlive(pid), "stop ended the player");
                }
                using (var again = new LiveRoom("4243", settings, null, home)) {
                    Check.Equal(1, again.Logged("1 songs in the music library's index"),
                                "a second start has the songs from the index at once");
                    Check.True(Wait.Until(() => again.Engine(e => e.Playback is MpvPlayback), PlayerRig.Deadline),
                               "and plays them with the player");
                }
            }
        }

        private static void NoPlayer()
        {
            using (var music = new MusicFolder("room-music"))
            using (var home = new TempFolder()) {
                AudioFixtures.Tone(music.File("song.flac"), 1, "等播放器的歌", "测试");
                var settings = new Dictionary<string, object> {
                    { "ingest_enabled", true }, { "ingest_port", 0 }, { "music_folders", new[] { music.Path } },
                    { "player", music.File("no-such-player") },
                };
                using (var room = new LiveRoom("4244", settings, null, home)) {
                    Check.True(Wait.Until(() => room.Line().Contains("播放器无法启动"), PlayerRig.Deadline),
                               "the line says the player can't start");
                    Check.True(room.Logged("Player: the player could not start") >= 1, "the log says why");
                    Check.True(room.Logged("install the player (the Debian package mpv) or set \"player\"") >= 1,
                               "the log says what to do, in the component's words");
                    Check.Equal(0, room.Logged("Cannot find"), "not in the runtime's");
                    Check.True(Wait.Until(() => room.Logged("Music library: 1 audio files") == 1, PlayerRig.Deadline),
                               "the library is read all the same");
                    room.Runner.Worker.Post(new Chat.ChatLine("小鱼", "点歌 等播放器的歌", 0, false), null);
                    Check.True(Wait.Until(() => room.Line().Contains("《等播放器的歌》"), PlayerRig.Deadline),
                               "the request is taken");
                    Check.Equal(0, room.Logged("Could not play"), "and waits for a player, not skipped");
                    Check.True(room.Line().StartsWith("【没有在播放】", StringComparison.Ordinal) &&
                                   !room.Line().Contains("【正在播放】"),
                               "the line says that nothing plays: " + room.Line());
                }
            }
        }

        // A host process (this runner, in its host mode) starts the player
        // and is killed with SIGKILL: the player must end by itself.
        private static void DiesWithHost()
        {
            string runner = typeof(PlayerTests).Assembly.Location;
            var info = new ProcessStartInfo("mono", "\"" + runner + "\" --host-player") {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardInput = true,
            };
            using (Process host = Process.Start(info)) {
                int playerPid = 0;
                string leftFolder = null;
                try {
                    string line = host.StandardOutput.ReadLine();
                    Check.True(line != null && line.StartsWith("player ", StringComparison.Ordinal),
                               "the host reports its player: " + line);
                    string[] parts = line.Split(new[] { ' ' }, 3);
                    playerPid = int.Parse(parts[1], CultureInfo.InvariantCulture);
                    leftFolder = Path.GetDirectoryName(parts[2]);
                    Check.True(PlayerRig.ProcessAlive(playerPid), "the player runs");
                    host.Kill();
                    host.WaitForExit(10000);
                    Check.True(Wait.Until(() => !PlayerRig.ProcessAlive(playerPid), TimeSpan.FromSeconds(10)),
                               "the player ends with its killed host");
                } finally {
                    if (!host.HasExited) {
                        host.Kill();
                    }
                    if (playerPid != 0 && PlayerRig.ProcessAlive(playerPid)) {
                        Process.GetProcessById(playerPid).Kill();
                    }
                    // The killed host could not remove its player's private folder.
                    if (leftFolder != null && Directory.Exists(leftFolder)) {
                        Directory.Delete(leftFolder, true);
                    }
                }
            }
        }

        // The host mode of the runner: a player, its process id on the
        // output, then waiting to be killed (or for its input to close).
        public static int HostPlayer()
        {
            var playback = new MpvPlayback(new MpvOptions { ExtraArguments = { "--ao=null" } }, null);
            playback.Start();
            if (!Wait.Until(() => playback.Player.ProcessId != 0 && playback.Player.IsReady, TimeSpan.FromSeconds(30))) {
                Console.WriteLine("no player");
                return 1;
            }
            Console.WriteLine("player " + playback.Player.ProcessId.ToString(CultureInfo.InvariantCulture) + " " +
                              playback.Player.ControlAddress);
            Console.Out.Flush();
            Console.In.ReadToEnd();
            playback.Stop(TimeSpan.FromSeconds(5));
            return 0;
        }

        private static void ReadWav(string path, out short[] samples, out int rate)
        {
            byte[] b = File.ReadAllBytes(path);
            Check.True(b.Length > 44 && Encoding.ASCII.GetString(b, 0, 4) == "RIFF", "a WAV file was written");
            rate = 0;
            int at = 12;
            while (at + 8 <= b.Length) {
                string id = Encoding.ASCII.GetString(b, at, 4);
                int size = BitConverter.ToInt32(b, at + 4);
                if (id == "fmt ") {
                    Check.Equal(1, (int)BitConverter.ToInt16(b, at + 10), "mono");
                    rate = BitConverter.ToInt32(b, at + 12);
                    Check.Equal(16, (int)BitConverter.ToInt16(b, at + 22), "16-bit samples");
                } else if (id == "data") {
                    int length = Math.Min(size < 0 ? int.MaxValue : size, b.Length - at - 8) / 2;
                    samples = new short[length];
                    Buffer.BlockCopy(b, at + 8, samples, 0, length * 2);
                    Check.True(rate > 0, "the format comes before the data");
                    return;
                }
                at += 8 + size + (size & 1);
            }
            throw new CheckFailed("no data in " + path);
        }
    }
}
