// The host's set-up around a command, in its own folder: the log file, the
// locale table, the graphics system and the plug-ins. Everything is undone
// in reverse order when the session goes: plug-ins unloaded and freed, the
// graphics uninstalled, the log file closed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostapp/drawing_runtime.h"
#include "hostapp/plugin_library.h"
#include "platform/obsapi/software_graphics.h"

struct LoadedPlugin {
    std::unique_ptr<PluginLibrary> library;
    bool started = false;  // LoadPlugin returned true
};

class HostSession {
public:
    // Null, and `error` says why, when the plugins folder is missing or a
    // library in it is not a plug-in. A log file that can't be written is
    // said once on stderr, and the log goes to stderr instead.
    static std::unique_ptr<HostSession> Open(const std::filesystem::path& hostFolder,
                                             const std::filesystem::path& logFile, std::string* error);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    SoftwareGraphics& Graphics() { return graphics; }
    const std::vector<LoadedPlugin>& Plugins() const { return plugins; }
    const std::filesystem::path& LocaleFile() const { return localeFile; }
    // The log goes to stderr, since its file could not be written.
    bool LogOnStderr() const { return logEcho; }

private:
    HostSession() = default;
    bool LoadPlugins(const std::filesystem::path& folder, std::string* error);

    // Started first and shut down last: the plug-ins draw through it.
    DrawingRuntime drawing;
    SoftwareGraphics graphics;
    GraphicsSystem* previousGraphics = nullptr;
    bool logOpen = false;
    bool logEcho = false;
    std::filesystem::path localeFile;
    std::vector<LoadedPlugin> plugins;
};

// One line in the host log, and on stderr when `alsoStderr`.
void HostLog(const std::string& utf8, bool alsoStderr = false);
