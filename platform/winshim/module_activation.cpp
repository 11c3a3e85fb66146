/*
 * Registers window classes and creates windows while the calling module's own activation context
 * is active, so that its manifest decides which component versions are used. The exported
 * functions find the module and pass it to helpers, each of which holds a ModuleActivation on the
 * stack around a single system call. If activation fails the call is skipped, and the last error
 * from the failed step reaches the caller.
 */
#include "platform/winshim/module_activation.h"

namespace winshim {

namespace {

// The module has no manifest of its own: the process's default context is used.
bool NoManifestResource(DWORD error)
{
    // These mean that the resource is absent. Any other error, such as a manifest that can't be
    // parsed, counts as a real failure.
    return error == ERROR_RESOURCE_DATA_NOT_FOUND || error == ERROR_RESOURCE_TYPE_NOT_FOUND ||
           error == ERROR_RESOURCE_NAME_NOT_FOUND || error == ERROR_RESOURCE_LANG_NOT_FOUND;
}

// Keeps the thread's last-error value across cleanup calls.
class LastErrorKeeper {
public:
    LastErrorKeeper() : error(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(error); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD error;
};

}  // namespace

HMODULE CurrentModule()
{
    HMODULE module = nullptr;
    // The function's own address identifies the module containing it. The reference count is left
    // unchanged, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&CurrentModule), &module))
        return nullptr;
    return module;
}

ModuleActivation::ModuleActivation(HMODULE module)
{
    ACTCTXW description = {};
    description.cbSize = sizeof(description);
    description.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.hModule = module;
    description.lpResourceName = MAKEINTRESOURCEW(2);  // ISOLATIONAWARE_MANIFEST_RESOURCE_ID
    HANDLE created = CreateActCtxW(&description);
    if (created == INVALID_HANDLE_VALUE) {
        // Returns with active false and context null, so the destructor has nothing to undo.
        if (!NoManifestResource(GetLastError())) return;
        created = nullptr;  // activating no context activates the process's default
    }
    context = created;
    if (!ActivateActCtx(context, &cookie)) {
        LastErrorKeeper keep;
        if (context != nullptr) ReleaseActCtx(context);
        // Cleared so that the destructor doesn't release it a second time.
        context = nullptr;
        return;
    }
    active = true;
}

ModuleActivation::~ModuleActivation()
{
    LastErrorKeeper keep;
    // Deactivated before the release, while this object's reference still holds the context.
    if (active) DeactivateActCtx(0, cookie);
    if (context != nullptr) ReleaseActCtx(context);
}

ATOM RegisterClassInContext(HMODULE module, const WNDCLASSW* wndClass)
{
    ModuleActivation activation(module);
    if (!activation.Active()) return 0;
    // The result is computed before activation is destroyed, and its destructor restores the last
    // error that RegisterClassW left.
    return RegisterClassW(wndClass);
}

HWND CreateWindowInContext(HMODULE module, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                           LPVOID param)
{
    ModuleActivation activation(module);
    if (!activation.Active()) return nullptr;
    // The context stays active while the window procedure handles the creation messages, so
    // windows created there use it too.
    return CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance,
                           param);
}

}  // namespace winshim

extern "C" ATOM WINAPI IsolationAwareRegisterClassW(const WNDCLASSW* wndClass)
{
    return winshim::RegisterClassInContext(winshim::CurrentModule(), wndClass);
}

extern "C" HWND WINAPI IsolationAwareCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                                     DWORD style, int x, int y, int width, int height,
                                                     HWND parent, HMENU menu, HINSTANCE instance,
                                                     LPVOID param)
{
    return winshim::CreateWindowInContext(winshim::CurrentModule(), exStyle, className, windowName, style, x,
                                          y, width, height, parent, menu, instance, param);
}
