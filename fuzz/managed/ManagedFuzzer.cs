// A fuzzer for the component's managed parsers, in-process: libFuzzer can't
// instrument managed code, so this one mutates seed lines with a seeded
// random generator (no coverage feedback) and runs each mutant through a
// target's parser and invariants. Any exception the target does not document
// is a finding, and so is a broken invariant: the input is written to the
// findings folder and the run ends with status 1.
//
//   mono ManagedFuzzer.exe TARGET [--seconds S | --inputs N] [--seed N]
//                          [--findings DIR] SEED_PATH...
//
// SEED_PATH: files or folders; every line of every file is a seed. A finding
// is replayed with --replay FILE (the whole file is one input). The targets
// are in Targets.cs. Prints the inputs run and the rate.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;

namespace MirovanMusicBLL.Fuzz
{
    public sealed class InvariantBroken : Exception
    {
        public InvariantBroken(string message) : base(message)
        {
        }
    }

    public static class Invariant
    {
        public static void Holds(bool condition, string what)
        {
            if (!condition) {
                throw new InvariantBroken(what);
            }
        }
    }

    // One parser under test: what it does with one input, and the
    // exceptions its documentation allows.
    public sealed class FuzzTarget
    {
        public FuzzTarget(string name, Action<string> run, params Type[] documented)
        {
            Name = name;
            Run = run;
            Documented = documented;
        }

        public string Name { get; private set; }
        public Action<string> Run { get; private set; }
        public Type[] Documented { get; private set; }
    }

    public static class ManagedFuzzer
    {
        public static int Main(string[] args)
        {
            try {
                return Fuzz(args);
            } catch (ArgumentException e) {
                Console.Error.WriteLine("ManagedFuzzer: " + e.Message);
                return 2;
            }
        }

        private static int Fuzz(string[] args)
        {
            if (args.Length == 0) {
                throw new ArgumentException("usage: ManagedFuzzer TARGET [--seconds S | --inputs N] [--seed N] " +
                                            "[--findings DIR] [--replay FILE] SEED_PATH... (targets: " +
                                            string.Join(", ", Targets.All.Select(t => t.Name)) + ")");
            }
            FuzzTarget target = Targets.All.FirstOrDefault(t => t.Name == args[0]);
            if (target == null) {
                throw new ArgumentException("no target \"" + args[0] + "\" (targets: " +
                                            string.Join(", ", Targets.All.Select(t => t.Name)) + ")");
            }
            double seconds = 60;
            long inputs = long.MaxValue;
            int seed = Environment.TickCount;
            string findings = ".";
            string replay = null;
            var seedPaths = new List<string>();
            for (int i = 1; i < args.Length; i++) {
                string a = args[i];
                Func<string> value = () => {
                    if (i + 1 >= args.Length) {
                        throw new ArgumentException(a + " needs a value");
                    }
                    return args[++i];
                };
                if (a == "--seconds") {
                    seconds = double.Parse(value(), CultureInfo.InvariantCulture);
                    inputs = long.MaxValue;
                } else if (a == "--inputs") {
                    inputs = long.Parse(value(), CultureInfo.InvariantCulture);
                    seconds = double.MaxValue;
                } else if (a == "--seed") {
                    seed = int.Parse(value(), CultureInfo.InvariantCulture);
                } else if (a == "--findings") {
                    findings = value();
                } else if (a == "--replay") {
                    replay = value();
                } else {
                    seedPaths.Add(a);
                }
            }
            if (replay != null) {
                string input = File.ReadAllText(replay, new UTF8Encoding(false));
                string problem = RunOne(target, input);
                Console.WriteLine(problem == null ? "no finding" : "finding: " + problem);
                return problem == null ? 0 : 1;
            }

            List<string> seeds = LoadSeeds(seedPaths);
            if (seeds.Count == 0) {
                throw new ArgumentException("no seeds: name at least one file or folder of seed lines");
            }
            Console.WriteLine("{0}: {1} seeds, random seed {2}", target.Name, seeds.Count, seed);
            var mutator = new Mutator(new Random(seed), seeds);
            var clock = Stopwatch.StartNew();
            long run = 0;
            // The seeds themselves first, then mutants.
            foreach (string s in seeds) {
                if (Report(target, s, findings, ref run) != 0) {
                    return 1;
                }
            }
            double nextReport = 10;
            while (run < inputs && clock.Elapsed.TotalSeconds < seconds) {
                if (Report(target, mutator.Next(), findings, ref run) != 0) {
                    return 1;
                }
                if (clock.Elapsed.TotalSeconds >= nextReport) {
                    Console.WriteLine(Progress(target, run, clock.Elapsed.TotalSeconds));
                    nextReport += 10;
                }
            }
            Console.WriteLine(Progress(target, run, clock.Elapsed.TotalSeconds) + ", no finding");
            return 0;
        }

        private static string Progress(FuzzTarget target, long run, double elapsed)
        {
            return string.Format(CultureInfo.InvariantCulture, "{0}: {1} inputs in {2:0.0} s, {3:0} inputs/s",
                                 target.Name, run, elapsed, run / Math.Max(elapsed, 1e-9));
        }

        private static int Report(FuzzTarget target, string input, string findings, ref long run)
        {
            ++run;
            string problem = RunOne(target, input);
            if (problem == null) {
                return 0;
            }
            Directory.CreateDirectory(findings);
            string file = Path.Combine(findings, target.Name + "-finding-" + run.ToString(CultureInfo.InvariantCulture));
            File.WriteAllText(file, input, new UTF8Encoding(false));
            Console.WriteLine("{0}: finding after {1} inputs: {2}\n  input saved as {3}", target.Name, run,
                              problem, file);
            return 1;
        }

        // Null when the input passes, else what went wrong.
        private static string RunOne(FuzzTarget target, string input)
        {
            try {
                target.Run(input);
                return null;
            } catch (InvariantBroken e) {
                return "invariant broken: " + e.Message;
            } catch (Exception e) {
                if (target.Documented.Any(t => t.IsInstanceOfType(e))) {
                    return null;
                }
                return "undocumented exception " + e.GetType().FullName + ": " + e.Message + "\n" + e.StackTrace;
            }
        }

        private static List<string> LoadSeeds(IEnumerable<string> paths)
        {
            var seeds = new List<string>();
            foreach (string path in paths) {
                IEnumerable<string> files = Directory.Exists(path)
                                                ? Directory.GetFiles(path).OrderBy(f => f, StringComparer.Ordinal)
                                                : (IEnumerable<string>)new[] { path };
                foreach (string file in files) {
                    foreach (string line in File.ReadAllLines(file, new UTF8Encoding(false))) {
                        if (line.Length > 0) {
                            seeds.Add(line);
                        }
                    }
                }
            }
            return seeds;
        }
    }
}
