/*
 * Sets up what a command needs in a fixed order and takes it down again in the destructor. Open
 * builds the log, the locale table and the graphics, then passes the session to LoadPlugins, which
 * opens the libraries before it starts them. A failure on the way returns null and destroys the
 * half-built session, so the destructor has to work from whatever state was reached. The two log
 * flags tell it which log setting to undo.
 */
#include "hostapp/host_session.h"

#include <cstdio>
#include <system_error>

#include "hostapp/message_pump.h"
#include "hostapp/utf_text.h"
#include "platform/obsapi/host_log.h"
#include "platform/obsapi/locale_table.h"

namespace {

// Messages still under way from other threads get this long to arrive once
// the plug-ins are asked to stop.
constexpr unsigned kSettleMilliseconds = 100;

}  // namespace

void HostLog(const std::string& utf8, bool alsoStderr)
{
    // RunConfigure skips captured lines that begin with this prefix, so the two texts have to stay
    // the same.
    const std::u16string line = u"mirovan-host: " + Utf8ToUtf16(utf8);
    // The text goes in as an argument, not as the format, so a percent sign in a path or name is
    // printed as it is.
    Log(TEXT("%s"), AsWide(line));
    // When the log itself goes to stderr, the line is there already.
    if (alsoStderr && !LogEchoes()) std::fprintf(stderr, "mirovan-host: %s\n", utf8.c_str());
}

std::unique_ptr<HostSession> HostSession::Open(const std::filesystem::path& hostFolder,
                                               const std::filesystem::path& logFile, std::string* error)
{
    std::unique_ptr<HostSession> session(new HostSession());
    if (SetLogFile(AsWide(PathWide(logFile)))) {
        session->logOpen = true;
    } else {
        // A host folder that can't be written still runs: the log goes to stderr.
        SetLogEcho(true);
        session->logEcho = true;
        std::fprintf(stderr, "mirovan-host: can't write the log file %s; the log goes to stderr instead\n",
                     PathText(logFile).c_str());
    }
    HostLog("host folder " + PathText(hostFolder));

    // The first table that loads wins. A missing one is passed over silently, an unusable one is
    // logged and the next is tried: with a broken zh-CN.txt and a good en.txt, en.txt is used.
    for (const char16_t* name : {u"zh-CN.txt", u"en.txt"}) {
        const std::filesystem::path table =
            hostFolder / "locale" / std::filesystem::path(std::u16string(name));
        std::error_code ec;
        if (!std::filesystem::exists(table, ec)) continue;
        String failure;
        if (LoadLocaleFile(AsWide(PathWide(table)), &failure)) {
            session->localeFile = table;
            HostLog("locale table " + PathText(table));
            break;
        }
        HostLog("locale table " + PathText(table) + " unusable: " + Utf16ToUtf8(FromWide(failure.c_str())),
                true);
    }
    if (session->localeFile.empty()) HostLog("no locale table in locale/: the built-in table answers");

    if (!session->drawing.Started()) {
        *error = "the drawing library did not start";
        return nullptr;
    }
    // Installed before LoadPlugins, so the graphics system is in place when a plug-in's LoadPlugin
    // runs.
    session->previousGraphics = InstallGraphics(&session->graphics);
    if (!session->LoadPlugins(hostFolder / "plugins", error)) return nullptr;
    return session;
}

bool HostSession::LoadPlugins(const std::filesystem::path& folder, std::string* error)
{
    const std::vector<std::filesystem::path> files = FindPluginFiles(folder, error);
    // The text is the failure signal, because an empty list by itself is allowed. `error` must
    // therefore be empty on entry.
    if (!error->empty()) return false;
    if (files.empty()) HostLog("no plug-ins in " + PathText(folder), true);
    // Every library is opened and checked before any plug-in starts, so that
    // a bad file stops the host before a runtime is started.
    for (const std::filesystem::path& file : files) {
        std::unique_ptr<PluginLibrary> library = PluginLibrary::Open(file, error);
        if (!library) return false;
        plugins.push_back({std::move(library), false});
    }
    for (LoadedPlugin& p : plugins) {
        const std::string name = Utf16ToUtf8(p.library->Name());
        HostLog("loading plug-in " + PathText(p.library->File().filename()) + " (" + name + ": " +
                Utf16ToUtf8(p.library->Description()) + ")");
        // A plug-in that returns false stays in the list, and its UnloadPlugin still runs at the
        // end.
        p.started = p.library->Load();
        if (!p.started) HostLog("plug-in " + name + " did not start (LoadPlugin returned false)", true);
    }
    return true;
}

HostSession::~HostSession()
{
    // The last plug-in started is stopped first. Messages are pumped while its library is still
    // mapped, since a window procedure may live in that code.
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) {
        HostLog("unloading plug-in " + Utf16ToUtf8(it->library->Name()));
        it->library->Unload();
        PumpMessagesFor(kSettleMilliseconds);
    }
    plugins.clear();
    // The graphics object is a member and dies after this body, so it must be uninstalled here.
    InstallGraphics(previousGraphics);
    if (logOpen) SetLogFile(nullptr);
    if (logEcho) SetLogEcho(false);
}
