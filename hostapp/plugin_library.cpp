#include "hostapp/plugin_library.h"

#include <algorithm>
#include <system_error>

#include "hostapp/utf_text.h"

namespace {

#if defined(_WIN32)
constexpr const char16_t* kLibraryExtension = u".dll";
#else
constexpr const char16_t* kLibraryExtension = u".so";
#endif

template <typename Proc>
Proc Lookup(HMODULE module, const char* name)
{
    // A name that isn't exported comes out as a null pointer, which callers have to test.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::filesystem::path& file, std::string* error)
{
    const std::u16string wide = PathWide(file);
    HMODULE module = LoadLibraryW(AsWide(wide));
    if (module == nullptr) {
        *error =
            PathText(file) + " can't be loaded as a library (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(file, module));
    library->loadPlugin = Lookup<LoadProc>(module, "LoadPlugin");
    library->unloadPlugin = Lookup<UnloadProc>(module, "UnloadPlugin");
    library->getName = Lookup<TextProc>(module, "GetPluginName");
    library->getDescription = Lookup<TextProc>(module, "GetPluginDescription");
    library->waitForRenders = Lookup<WaitProc>(module, "WaitForPendingRenders");
    if (library->loadPlugin == nullptr || library->unloadPlugin == nullptr) {
        *error = PathText(file) + " is not a plug-in: it exports no " +
                 (library->loadPlugin == nullptr ? "LoadPlugin" : "UnloadPlugin");
        return nullptr;
    }
    return library;
}

PluginLibrary::PluginLibrary(std::filesystem::path file, HMODULE module)
    : file(std::move(file)), module(module)
{
}

PluginLibrary::~PluginLibrary()
{
    // Must come before FreeLibrary, because unloadPlugin points into the library. It does nothing
    // if the plug-in was already unloaded.
    Unload();
    FreeLibrary(module);
}

std::u16string PluginLibrary::Name() const
{
    return getName ? FromWide(getName()) : std::u16string();
}

std::u16string PluginLibrary::Description() const
{
    return getDescription ? FromWide(getDescription()) : std::u16string();
}

bool PluginLibrary::Load()
{
    // Set before the call, so UnloadPlugin also follows a LoadPlugin that returned false.
    loaded = true;
    return loadPlugin();
}

void PluginLibrary::Unload()
{
    if (!loaded) return;
    // Cleared first, so a second call does nothing, even one made from inside UnloadPlugin.
    loaded = false;
    unloadPlugin();
}

std::vector<std::filesystem::path> FindPluginFiles(const std::filesystem::path& folder, std::string* error)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        *error = "there is no plug-in folder " + PathText(folder);
        return files;
    }
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`: a file whose type can't be read is skipped without ending the
        // scan.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && it->path().extension().u16string() == kLibraryExtension) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        *error = "the plug-in folder " + PathText(folder) + " can't be read: " + ec.message();
        // A scan that broke off yields no files rather than part of them.
        files.clear();
        return files;
    }
    // Directory order is unspecified; sorting makes the order in which the host starts plug-ins
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
