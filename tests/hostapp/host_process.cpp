/*
 * Gives a test a temporary folder holding its own copy of the host, and runs that copy through the
 * shell. Run builds one command line with each argument quoted, sends both output streams to files
 * in the folder, waits for the process and reads the files back into the result. The destructor
 * removes the folder, so paths into it are good only while the HostFolder lives.
 */
#include "tests/hostapp/host_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hosttest {

namespace {

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and opens them again: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

HostFolder::HostFolder(Contents contents)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mirovan-host-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    const std::filesystem::path built(MIROVAN_HOST_ROOT_DIR);
    // A copy, not a link: the host finds its folder from its own file.
    std::filesystem::copy_file(MIROVAN_HOST_EXECUTABLE, root / "mirovan-host");
    if (contents == Contents::WithPlugin) {
        std::filesystem::copy(built / "plugins", root / "plugins", std::filesystem::copy_options::recursive);
        std::filesystem::copy(built / "locale", root / "locale", std::filesystem::copy_options::recursive);
    }
}

HostFolder::~HostFolder()
{
    std::error_code ec;
    // With an error code remove_all reports failures there instead of throwing out of the
    // destructor. The variable keeps the folder even when set to an empty value.
    if (std::getenv("MIROVAN_KEEP_TEST_HOSTS") == nullptr) std::filesystem::remove_all(root, ec);
}

HostRun HostFolder::Run(const std::vector<std::string>& args, const std::vector<std::string>& env) const
{
    const std::filesystem::path out = root / "run.out";
    const std::filesystem::path err = root / "run.err";
    std::string command = "env MONO_DEBUG=no-gdb-backtrace MONO_CRASH_NOFILE=1";
    for (const std::string& e : env) command += " " + Quote(e);
    command += " " + Quote((root / "mirovan-host").string());
    for (const std::string& a : args) command += " " + Quote(a);
    // Each run truncates both files, so they hold the latest run only.
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    HostRun run;
    if (status != -1 && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        // The shell reports a child ended by a signal as 128 + the signal.
        run.crashed = run.exitCode > 128;
    } else {
        run.crashed = true;
    }
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

std::string ReadText(const std::filesystem::path& file)
{
    // A file that can't be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // following Run.
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace hosttest
