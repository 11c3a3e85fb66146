// Modules: LoadLibraryW, FreeLibrary, GetModuleHandleW, GetProcAddress and
// GetModuleFileNameW over the dynamic loader.
//
// A module handle is the loader's handle of the shared object. A module that
// exports `DllMain` has it called with DLL_PROCESS_ATTACH after it has been
// loaded (and its static objects built) and with DLL_PROCESS_DETACH before it
// is unloaded, as on Windows.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "text_conversion.h"

namespace win32subset {
namespace {

using DllEntryPoint = BOOL (*)(HINSTANCE, DWORD, LPVOID);

struct ModuleTable {
    // The loader lock: entry points run with it held, so one module's attach
    // finishes before anyone else loads or frees it. Recursive, because an
    // entry point may load other modules.
    std::recursive_mutex mutex;
    // How often LoadLibraryW loaded each module and FreeLibrary has not yet freed it.
    std::unordered_map<void*, unsigned> loadCounts;
    // Handles GetModuleHandleW has handed out for modules loaded otherwise.
    std::unordered_set<void*> found;
    // Modules kept loaded until the process ends (GET_MODULE_HANDLE_EX_FLAG_PIN).
    std::unordered_set<void*> pinned;
};

ModuleTable& moduleTable()
{
    alignas(ModuleTable) static unsigned char storage[sizeof(ModuleTable)];
    static ModuleTable* const table = new (storage) ModuleTable;
    return *table;
}

void* mainProgram()
{
    static void* const handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

HMODULE toModule(void* handle)
{
    return reinterpret_cast<HMODULE>(handle);
}

// With the table locked.
bool isKnown(ModuleTable& table, void* handle)
{
    return handle == mainProgram() || table.loadCounts.contains(handle) || table.found.contains(handle);
}

link_map* linkMapOf(void* handle)
{
    link_map* map = nullptr;
    return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// dlsym also searches the module's dependencies; Windows looks only at the
// module's own exports.
void* ownSymbol(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    if (!symbol) return nullptr;
    Dl_info info;
    link_map* definedIn = nullptr;
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&definedIn), RTLD_DL_LINKMAP)) return nullptr;
    return definedIn == linkMapOf(handle) ? symbol : nullptr;
}

DllEntryPoint entryPoint(void* handle)
{
    return reinterpret_cast<DllEntryPoint>(ownSymbol(handle, "DllMain"));
}

// The handle of an object that is already loaded, without loading it.
void* alreadyLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // NOLOAD counted one more reference
    return handle;
}

// The loaded object whose file name (without folders) is name.
void* loadedByFileName(const std::string& name)
{
    struct Search {
        const std::string& name;
        std::string path;
    } search{name, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& wanted = *static_cast<Search*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            const char* slash = std::strrchr(info->dlpi_name, '/');
            if (wanted.name != (slash ? slash + 1 : info->dlpi_name)) return 0;
            wanted.path = info->dlpi_name;
            return 1;
        },
        &search);
    return search.path.empty() ? nullptr : alreadyLoaded(search.path);
}

std::string executablePath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string modulePath(void* handle)
{
    if (handle == mainProgram()) return executablePath();
    const link_map* map = linkMapOf(handle);
    if (!map || !map->l_name || !*map->l_name) return executablePath();
    std::error_code error;
    const auto absolute = std::filesystem::weakly_canonical(map->l_name, error);
    return error ? std::string(map->l_name) : absolute.string();
}

HMODULE failModule(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

}  // namespace
}  // namespace win32subset

using namespace win32subset;

WIN32_SUBSET_API HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (!moduleName) return toModule(mainProgram());
    try {
        const std::string path = toLinuxPath(moduleName);
        if (path.empty()) return failModule(ERROR_MOD_NOT_FOUND);
        void* handle = alreadyLoaded(path);
        if (!handle && path.find('/') == std::string::npos) handle = loadedByFileName(path);
        if (!handle) return failModule(ERROR_MOD_NOT_FOUND);
        ModuleTable& table = moduleTable();
        std::lock_guard lock(table.mutex);
        if (handle != mainProgram() && !table.loadCounts.contains(handle)) table.found.insert(handle);
        return toModule(handle);
    } catch (const std::bad_alloc&) {
        return failModule(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Paths use slashes or backslashes; a relative path is taken from the current
// directory, and a bare file name that is not there goes to the loader's search.
WIN32_SUBSET_API HMODULE LoadLibraryW(LPCWSTR fileName)
{
    if (!fileName) return failModule(ERROR_INVALID_PARAMETER);
    try {
        std::string path = toLinuxPath(fileName);
        if (path.empty()) return failModule(ERROR_MOD_NOT_FOUND);
        if (path.find('/') == std::string::npos && access(path.c_str(), F_OK) == 0) path = "./" + path;
        // Made absolute now, so that the module's file name does not depend
        // on where the current directory is later.
        if (path.find('/') != std::string::npos) {
            std::error_code error;
            const auto absolute = std::filesystem::absolute(path, error);
            if (!error) path = absolute.lexically_normal().string();
        }

        ModuleTable& table = moduleTable();
        std::lock_guard lock(table.mutex);
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return failModule(ERROR_MOD_NOT_FOUND);
        // A pinned module was never detached: it is not attached again.
        if (++table.loadCounts[handle] > 1 || table.pinned.contains(handle)) return toModule(handle);

        table.found.erase(handle);
        const DllEntryPoint entry = entryPoint(handle);
        if (entry && !entry(toModule(handle), DLL_PROCESS_ATTACH, nullptr)) {
            // As on Windows: a refused attach is followed by the detach, then the unload.
            entry(toModule(handle), DLL_PROCESS_DETACH, nullptr);
            table.loadCounts.erase(handle);
            dlclose(handle);
            return failModule(ERROR_DLL_INIT_FAILED);
        }
        return toModule(handle);
    } catch (const std::bad_alloc&) {
        return failModule(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Only modules that LoadLibraryW loaded can be freed.
WIN32_SUBSET_API BOOL FreeLibrary(HMODULE module)
{
    void* handle = module;
    ModuleTable& table = moduleTable();
    std::lock_guard lock(table.mutex);
    auto it = table.loadCounts.find(handle);
    if (it == table.loadCounts.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (table.pinned.contains(handle)) {
        // Stays loaded, and known, until the process ends.
        if (it->second == 0) return TRUE;
        --it->second;
        dlclose(handle);
        return TRUE;
    }
    if (--it->second == 0) {
        table.loadCounts.erase(it);
        if (const DllEntryPoint entry = entryPoint(handle)) entry(module, DLL_PROCESS_DETACH, nullptr);
    }
    dlclose(handle);
    return TRUE;
}

WIN32_SUBSET_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module)
{
    constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (!module || (flags & ~known) != 0 ||
        ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
        if (module) *module = nullptr;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    try {
        void* handle = nullptr;
        std::string path;
        if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
            Dl_info info;
            link_map* map = nullptr;
            if (!moduleName || !dladdr1(moduleName, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
                !map) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return FALSE;
            }
            if (!map->l_name || !*map->l_name) {
                handle = mainProgram();
            } else {
                path = map->l_name;
                handle = alreadyLoaded(path);
            }
        } else {
            handle = GetModuleHandleW(moduleName);
        }
        if (!handle) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        ModuleTable& table = moduleTable();
        std::lock_guard lock(table.mutex);
        if (handle != mainProgram() && !table.loadCounts.contains(handle)) table.found.insert(handle);
        if (handle != mainProgram() && (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)) {
            if (path.empty()) path = modulePath(handle);
            // The loader's own pin: the object is never unmapped.
            if (void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(again);
            table.pinned.insert(handle);
        } else if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0) {
            // One more reference, for FreeLibrary to give back.
            auto count = table.loadCounts.find(handle);
            if (count != table.loadCounts.end() && !table.pinned.contains(handle)) {
                if (void* again = dlopen(modulePath(handle).c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                    (void)again;
                    ++count->second;
                }
            }
        }
        *module = toModule(handle);
        return TRUE;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

WIN32_SUBSET_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    void* handle = module;
    ModuleTable& table = moduleTable();
    std::lock_guard lock(table.mutex);
    if (!handle || !isKnown(table, handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Exports by ordinal do not exist here.
    if (!procName || reinterpret_cast<ULONG_PTR>(procName) <= 0xFFFF) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = ownSymbol(handle, procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// The full path; a too small buffer gets the truncated path with its NUL,
// the result is then size and the error ERROR_INSUFFICIENT_BUFFER.
WIN32_SUBSET_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    if (!fileName && size != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        std::string path;
        {
            void* handle = module ? static_cast<void*>(module) : mainProgram();
            ModuleTable& table = moduleTable();
            std::lock_guard lock(table.mutex);
            if (!isKnown(table, handle)) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return 0;
            }
            path = modulePath(handle);
        }
        const std::u16string wide = utf8ToUtf16(path);
        if (size == 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        if (wide.size() < size) {
            std::memcpy(fileName, wide.data(), wide.size() * sizeof(WCHAR));
            fileName[wide.size()] = 0;
            return static_cast<DWORD>(wide.size());
        }
        std::memcpy(fileName, wide.data(), (size - 1) * sizeof(WCHAR));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
