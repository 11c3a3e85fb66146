// mirovan-host: the stand-in broadcasting host. It moves into its own folder,
// loads the plug-ins of plugins/ and runs one command (see UsageText).
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "hostapp/command_line.h"
#include "hostapp/host_commands.h"
#include "hostapp/utf_text.h"

#if defined(_WIN32)
#include <shellapi.h>
#endif

namespace {

// The folder of the executable, or empty.
std::filesystem::path ExecutableFolder()
{
    // GetModuleFileNameW cuts a long path to fit and then returns the full buffer size, so only a
    // length below the size proves that the path is whole. Otherwise the buffer doubles, from 1024
    // up to 65536 characters, and after a failed try at that size the folder counts as unknown.
    std::vector<WCHAR> buffer(1024);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            const std::filesystem::path exe(
                std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length));
            return exe.parent_path();
        }
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path Absolute(const std::string& utf8)
{
    // Empty means the option was not given and has to stay recognizable as such: HostMain tests
    // the log file for it to choose the default.
    if (utf8.empty()) return {};
    return std::filesystem::absolute(PathFromUtf8(utf8)).lexically_normal();
}

int HostMain(const std::vector<std::string>& args)
{
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "mirovan-host: %s (mirovan-host --help shows the usage)\n",
                     parsed.error.c_str());
        return kExitBadInput;
    }
    const HostOptions& options = *parsed.options;
    // Answered before any path or folder is touched, so the usage can be shown even where the host
    // folder can't be entered.
    if (options.command == HostCommand::Help) {
        std::fputs(UsageText(options.helpTopic).c_str(), stdout);
        return kExitDone;
    }

    HostPaths paths;
    // These must be resolved before current_path moves the process. Started in /work, the scene
    // "a.xml" becomes /work/a.xml; resolved after the move it would point into the host folder.
    paths.scene = Absolute(options.scene);
    paths.outDir = Absolute(options.outDir);
    paths.logFile = Absolute(options.logFile);
    paths.hostFolder = ExecutableFolder();
    std::error_code ec;
    if (paths.hostFolder.empty()) {
        std::fprintf(stderr, "mirovan-host: can't find the folder of the executable\n");
        return kExitFailed;
    }
    // With an error code the call reports failure here instead of throwing, so the message can
    // name the folder.
    std::filesystem::current_path(paths.hostFolder, ec);
    if (ec) {
        std::fprintf(stderr, "mirovan-host: can't move into %s: %s\n", PathText(paths.hostFolder).c_str(),
                     ec.message().c_str());
        return kExitFailed;
    }
    if (paths.logFile.empty()) paths.logFile = paths.hostFolder / "mirovan-host.log";

    switch (options.command) {
        case HostCommand::Info:
            return RunInfo(paths);
        case HostCommand::Run:
            return RunScene(options, paths);
        case HostCommand::Configure:
            return RunConfigure(options, paths);
        // Already answered above; listed so that the switch names each command.
        case HostCommand::Help:
            break;
    }
    return kExitDone;
}

}  // namespace

// The arguments as UTF-8. Windows hands main its arguments in the ANSI code
// page, so there they are taken from the UTF-16 command line.
std::vector<std::string> Arguments(int argc, char** argv)
{
#if defined(_WIN32)
    (void)argc, (void)argv;
    std::vector<std::string> args;
    int count = 0;
    // Index 0 is the program name, which ParseCommandLine doesn't expect. The array is a single
    // block that the caller frees with LocalFree; if the call fails, the argument list stays
    // empty.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    }
    if (wide != nullptr) LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

int main(int argc, char** argv)
{
    // File system calls and allocations below can throw. Caught here, they end in a message and
    // kExitFailed instead of an abort.
    try {
        const std::vector<std::string> args = Arguments(argc, argv);
        const int code = HostMain(args);
        std::fflush(stdout);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mirovan-host: stopped: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "mirovan-host: stopped on an unknown error\n");
    }
    return kExitFailed;
}
