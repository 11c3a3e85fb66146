// The host's command line: `info`, `run SCENE [options]`, `configure SCENE
// SOURCE`, and `--help`.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class HostCommand { Help, Info, Run, Configure };

struct HostOptions {
    HostCommand command = HostCommand::Help;
    // Help: the command whose usage is asked for ("run --help"); Help for all.
    HostCommand helpTopic = HostCommand::Help;
    std::string scene;   // as typed, UTF-8
    std::string source;  // configure: the source's name
    // run: how long. Neither given: DefaultSeconds.
    std::optional<long> frames;
    std::optional<double> seconds;
    double fps = 30.0;
    std::string outDir;   // empty: no pictures
    long every = 1;       // with outDir: every K-th frame
    std::string logFile;  // empty: mirovan-host.log in the host folder
};

inline constexpr double DefaultSeconds = 5.0;
inline constexpr double MaxFps = 240.0;
inline constexpr long MaxFrames = 10'000'000;

struct ParsedCommandLine {
    std::optional<HostOptions> options;  // set on success
    std::string error;                   // else what is wrong
};

// `args` without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// Frames a run renders: --frames, or --seconds (or the default) at --fps,
// rounded, at least one.
long FramesToRender(const HostOptions& options);

// The usage of one command, or of all of them for HostCommand::Help.
std::string UsageText(HostCommand topic = HostCommand::Help);
