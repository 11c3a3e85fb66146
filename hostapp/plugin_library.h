// One plug-in library of the plugins folder: loaded with LoadLibraryW, its
// exports looked up by name, freed with FreeLibrary when the object goes.
#pragma once

#include <windows.h>

#include "host/obsapi.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class PluginLibrary {
public:
    // Null, and `error` says why, when the file can't be loaded or lacks
    // LoadPlugin or UnloadPlugin.
    static std::unique_ptr<PluginLibrary> Open(const std::filesystem::path& file, std::string* error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::filesystem::path& File() const { return file; }
    // GetPluginName / GetPluginDescription; empty when not exported.
    std::u16string Name() const;
    std::u16string Description() const;

    // LoadPlugin's result. UnloadPlugin runs once, and only after Load.
    bool Load();
    void Unload();
    bool Loaded() const { return loaded; }

    // WaitForPendingRenders, when the plug-in exports it: blocks until the
    // renders pending for one of its sources have finished (for the frames
    // written to files); null when it doesn't.
    using WaitProc = void (*)(ImageSource* source);
    WaitProc WaitForRenders() const { return waitForRenders; }

private:
    using LoadProc = bool (*)();
    using UnloadProc = void (*)();
    using TextProc = const WCHAR* (*)();

    PluginLibrary(std::filesystem::path file, HMODULE module);

    std::filesystem::path file;
    HMODULE module;
    LoadProc loadPlugin = nullptr;
    UnloadProc unloadPlugin = nullptr;
    TextProc getName = nullptr;
    TextProc getDescription = nullptr;
    WaitProc waitForRenders = nullptr;
    bool loaded = false;
};

// The plug-in library files of the folder, sorted by name: *.so on Linux,
// *.dll on Windows. Empty, and `error` set, when the folder can't be read.
std::vector<std::filesystem::path> FindPluginFiles(const std::filesystem::path& folder, std::string* error);
