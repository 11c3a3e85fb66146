// The host's commands, each run on the UI thread in the host folder.
#pragma once

#include <filesystem>

#include "hostapp/command_line.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;    // a run, or a configuration, failed or was not accepted
inline constexpr int kExitBadInput = 2;  // bad arguments or input files

// The command line's paths made absolute against the folder the host was
// started from, before it moved into its own folder.
struct HostPaths {
    std::filesystem::path hostFolder;
    std::filesystem::path scene;
    std::filesystem::path outDir;
    std::filesystem::path logFile;
};

int RunInfo(const HostPaths& paths);
int RunScene(const HostOptions& options, const HostPaths& paths);
int RunConfigure(const HostOptions& options, const HostPaths& paths);
