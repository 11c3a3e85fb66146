// A host folder of its own for a test (a copy of the executable, and the
// plug-in, the component and the locale tables when asked for) and runs of
// mirovan-host in it as a separate process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hosttest {

struct HostRun {
    int exitCode = -1;     // the process's exit status; -1 when it did not exit normally
    bool crashed = false;  // ended by a signal
    std::string out;
    std::string err;
};

class HostFolder {
public:
    enum class Contents { ExecutableOnly, WithPlugin };
    explicit HostFolder(Contents contents);
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    const std::filesystem::path& Path() const { return root; }
    std::filesystem::path ComponentFolder() const { return root / "plugins" / "MirovanMusic"; }

    // Runs `mirovan-host args...` from the test's working folder, with the
    // environment additions "NAME=value".
    HostRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const;

private:
    std::filesystem::path root;
};

std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);

}  // namespace hosttest
