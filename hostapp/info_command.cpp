// `info`: the host folder, its plug-ins and the source classes they register.
#include <cstdio>
#include <memory>

#include "hostapp/host_commands.h"
#include "hostapp/host_session.h"
#include "hostapp/utf_text.h"
#include "platform/obsapi/source_registry.h"

// The plug-ins register their classes while they are loaded, so even a plain listing needs a full
// session, which is undone on return. A plug-in that did not start is marked in the list but does
// not change the exit code; a session that can't be opened gives kExitFailed.
int RunInfo(const HostPaths& paths)
{
    std::string error;
    std::unique_ptr<HostSession> session = HostSession::Open(paths.hostFolder, paths.logFile, &error);
    if (!session) {
        std::fprintf(stderr, "mirovan-host: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("host folder: %s\n", PathText(paths.hostFolder).c_str());
    // An empty path means that neither table file was loaded.
    std::printf("locale table: %s\n",
                session->LocaleFile().empty() ? "built-in" : PathText(session->LocaleFile()).c_str());
    std::printf("log: %s\n", session->LogOnStderr() ? "stderr (the log file can't be written)"
                                                    : PathText(paths.logFile).c_str());
    std::printf("plug-ins: %zu\n", session->Plugins().size());
    for (const LoadedPlugin& p : session->Plugins()) {
        std::printf("  %s: %s - %s%s\n", PathText(p.library->File().filename()).c_str(),
                    Utf16ToUtf8(p.library->Name()).c_str(), Utf16ToUtf8(p.library->Description()).c_str(),
                    p.started ? "" : " (did not start)");
    }
    // Read while the session is alive. The list is declared after the session, so it is destroyed
    // before the plug-ins are unloaded.
    const std::vector<SourceClassRecord> classes = RegisteredSourceClasses();
    std::printf("source classes: %zu\n", classes.size());
    for (const SourceClassRecord& c : classes) {
        std::printf("  %s (%s)%s\n", Utf16ToUtf8(FromWide(c.className.c_str())).c_str(),
                    Utf16ToUtf8(FromWide(c.displayName.c_str())).c_str(),
                    c.configProc ? ", configurable" : "");
    }
    return kExitDone;
}
