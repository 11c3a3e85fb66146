// A module's own activation context, active for the lifetime of the object.
#pragma once

#include <windows.h>

namespace winshim {

// The module holding this code (the plug-in library when linked into it).
HMODULE CurrentModule();

// Creates the activation context from the module's manifest resource 2
// (ISOLATIONAWARE_MANIFEST_RESOURCE_ID) and activates it; a module without
// that resource gets the process's default context. Deactivates and releases
// on destruction, leaving the thread's last-error value as it found it.
class ModuleActivation {
public:
    explicit ModuleActivation(HMODULE module);
    ~ModuleActivation();
    ModuleActivation(const ModuleActivation&) = delete;
    ModuleActivation& operator=(const ModuleActivation&) = delete;

    // False when the context could not be created or activated; the thread's
    // last error then tells why.
    bool Active() const { return active; }
    // True when the module's own manifest made the context (not the default).
    bool OwnContext() const { return context != nullptr; }

private:
    HANDLE context = nullptr;
    ULONG_PTR cookie = 0;
    bool active = false;
};

// The isolation-aware calls for a given module's context.
ATOM RegisterClassInContext(HMODULE module, const WNDCLASSW* wndClass);
HWND CreateWindowInContext(HMODULE module, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                           LPVOID param);

}  // namespace winshim
