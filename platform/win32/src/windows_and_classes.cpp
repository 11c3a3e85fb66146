// Window classes and windows: registration, creation, destruction, lookup.
#include <new>
#include <vector>

#include "user32_state.h"

namespace win32subset {
namespace {

constexpr std::uintptr_t firstWindowHandle = 0x10020;
constexpr std::uintptr_t lastWindowHandle = 0x7FFFFFF0;
// Atoms run from 0xC000 to 0xFFFF, the top of the 16-bit ATOM: 0x4000 values, the same number as
// the tries in allocateAtom.
constexpr ATOM firstAtom = 0xC000;

// A value that fits in 16 bits is a number rather than a pointer, so test it here before reading
// the name as a string. Null counts as an atom too.
bool isAtom(LPCWSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}

char16_t foldAscii(char16_t c)
{
    // For example u'b' is 0x62 - 0x61 + 0x41 = 0x42, u'B'. Letters outside a to z are unchanged
    // and must match exactly.
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Class and window names compare without regard to (ASCII) case, as on Windows.
bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

bool classMatches(const WindowClass& windowClass, LPCWSTR className)
{
    // An atom is compared by number and not dereferenced. Since atoms start at 0xC000, a null name
    // (atom 0) matches no class.
    if (isAtom(className))
        return windowClass.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    return sameName(windowClass.name, className);
}

// The instance must be equal as well as the name, so two modules can register the same name. The
// result points into the map: use it only with the mutex held and before the class is erased.
WindowClass* findClass(User32State& state, LPCWSTR className, HINSTANCE instance)
{
    for (auto& [atom, windowClass] : state.classes) {
        if (windowClass.instance == instance && classMatches(windowClass, className)) return &windowClass;
    }
    return nullptr;
}

ATOM allocateAtom(User32State& state)
{
    for (unsigned tries = 0; tries < 0x4000; ++tries) {
        // Covers both the first call, when nextAtom is still 0, and the wrap from 0xFFFF to 0.
        if (state.nextAtom < firstAtom) state.nextAtom = firstAtom;
        const ATOM atom = state.nextAtom++;
        if (!state.classes.contains(atom)) return atom;
    }
    // One full turn found each atom in use; 0 is the failure value, as no class has it.
    return 0;
}

// Handles grow by 4 and wrap only after about half a billion windows, so a
// destroyed window's handle does not come back soon.
std::uintptr_t allocateWindowHandle(User32State& state)
{
    for (;;) {
        // The first test catches the initial 0, so the first window gets 0x10020 and the next
        // 0x10024; the second restarts the range.
        if (state.nextWindowHandle < firstWindowHandle || state.nextWindowHandle > lastWindowHandle) {
            state.nextWindowHandle = firstWindowHandle;
        }
        const std::uintptr_t handle = state.nextWindowHandle;
        state.nextWindowHandle += 4;
        // After a wrap, long-lived windows may still hold low handles, so those are skipped.
        if (!state.windows.contains(handle)) return handle;
    }
}

// Removes a window whose creation was refused by its procedure.
void abandonCreation(HWND window, WNDPROC procedure, bool sendDestroy)
{
    // After a refused WM_CREATE the window goes the full way through DestroyWindow, which sends
    // WM_DESTROY and WM_NCDESTROY and erases it. After a refused WM_NCCREATE it gets only
    // WM_NCDESTROY below.
    if (sendDestroy) {
        DestroyWindow(window);
        return;
    }
    callProcedure(procedure, window, WM_NCDESTROY, 0, 0);
    User32State& state = user32();
    // Locked only after the procedure has returned, since the procedure may call back into
    // functions that take this mutex.
    std::lock_guard lock(state.mutex);
    eraseWindow(state, window);
}

}  // namespace

User32State& user32()
{
    // Built in raw storage so that no destructor runs at exit; a thread still ending then can use
    // the mutex and tables. The static pointer makes construction happen once, even with
    // concurrent first calls.
    alignas(User32State) static unsigned char storage[sizeof(User32State)];
    static User32State* const state = new (storage) User32State;
    return *state;
}

Window* findWindow(User32State& state, HWND window)
{
    auto it = state.windows.find(fromHandle(window));
    return it == state.windows.end() ? nullptr : &it->second;
}

void eraseWindow(User32State& state, HWND window)
{
    auto it = state.windows.find(fromHandle(window));
    if (it == state.windows.end()) return;
    auto classIt = state.classes.find(it->second.classAtom);
    // Balances the increment in CreateWindowExW; UnregisterClassW refuses while this count is
    // above zero.
    if (classIt != state.classes.end() && classIt->second.windowCount > 0) --classIt->second.windowCount;
    auto& incoming = it->second.owner->incoming;
    for (auto sent = incoming.begin(); sent != incoming.end();) {
        if ((*sent)->window == window) {
            // The sender is waiting for an answer that the window can no longer give, so it is
            // released with 0 before the entry leaves the queue.
            completeSentMessage(**sent, 0);
            sent = incoming.erase(sent);
        } else {
            ++sent;
        }
    }
    // Last, because the loop above still reaches the owner's queue through this entry.
    state.windows.erase(it);
}

void eraseWindowsOfThread(User32State& state, DWORD threadId)
{
    // Handles are collected first because eraseWindow removes entries from the map being walked,
    // which would invalidate the loop's iterator.
    std::vector<std::uintptr_t> owned;
    for (const auto& [handle, window] : state.windows) {
        if (window.owner->threadId == threadId) owned.push_back(handle);
    }
    for (std::uintptr_t handle : owned) eraseWindow(state, toHandle(handle));
}

}  // namespace win32subset

using namespace win32subset;

WIN32_SUBSET_API ATOM RegisterClassW(const WNDCLASSW* wndClass)
{
    // A class must be registered under a string; the atom form is only for referring to it later.
    if (!wndClass || !wndClass->lpszClassName || isAtom(wndClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        User32State& state = user32();
        std::lock_guard lock(state.mutex);
        // A duplicate is the same name, ignoring ASCII case, with the same instance. The lock is
        // held from this check to the insertion, so two threads can't both register it.
        if (findClass(state, wndClass->lpszClassName, wndClass->hInstance)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
        const ATOM atom = allocateAtom(state);
        if (atom == 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        WindowClass& added = state.classes[atom];
        added.name = wndClass->lpszClassName;
        added.instance = wndClass->hInstance;
        added.atom = atom;
        added.style = wndClass->style;
        added.procedure = wndClass->lpfnWndProc;
        added.classExtra = wndClass->cbClsExtra;
        added.windowExtra = wndClass->cbWndExtra;
        added.icon = wndClass->hIcon;
        added.cursor = wndClass->hCursor;
        added.background = wndClass->hbrBackground;
        // A menu named by number (MAKEINTRESOURCE) is not kept.
        added.hasMenuName = wndClass->lpszMenuName != nullptr && !isAtom(wndClass->lpszMenuName);
        // Copied only when it is a real string: a menu number read as a pointer would crash.
        if (added.hasMenuName) added.menuName = wndClass->lpszMenuName;
        return atom;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

WIN32_SUBSET_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    if (!className) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    WindowClass* found = findClass(state, className, instance);
    if (!found) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows refer to their class by atom, so the class must outlast them. A window counts until
    // eraseWindow, that is, until its WM_NCDESTROY has returned.
    if (found->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    state.classes.erase(found->atom);
    return TRUE;
}

WIN32_SUBSET_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wndClass)
{
    if (!className || !wndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    const WindowClass* found = findClass(state, className, instance);
    if (!found) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wndClass->style = found->style;
    wndClass->lpfnWndProc = found->procedure;
    wndClass->cbClsExtra = found->classExtra;
    wndClass->cbWndExtra = found->windowExtra;
    wndClass->hInstance = found->instance;
    wndClass->hIcon = found->icon;
    wndClass->hCursor = found->cursor;
    wndClass->hbrBackground = found->background;
    // Points to the class record's own string, so it is valid only while the class stays
    // registered.
    wndClass->lpszMenuName = found->hasMenuName ? found->menuName.c_str() : nullptr;
    // The caller's own argument is handed back, so a lookup by atom returns the atom, not the
    // registered name.
    wndClass->lpszClassName = className;
    return TRUE;
}

// Puts the window in the table first, then sends WM_NCCREATE and WM_CREATE without the mutex. The
// procedure can therefore already use the handle with the other calls, and other threads can find
// the window before this returns.
WIN32_SUBSET_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                      int x, int y, int width, int height, HWND parent, HMENU menu,
                                      HINSTANCE instance, LPVOID param)
{
    if (!className) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // Kept outside the locked block because the messages are sent after the mutex is released,
    // when the class record must no longer be touched.
    HWND window = nullptr;
    WNDPROC procedure = nullptr;
    try {
        User32State& state = user32();
        std::lock_guard lock(state.mutex);
        WindowClass* windowClass = findClass(state, className, instance);
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // HWND_MESSAGE is a special value with no entry in the table, so it is let through without
        // a lookup.
        if (parent && parent != HWND_MESSAGE && !findWindow(state, parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        Window created;
        created.classAtom = windowClass->atom;
        created.procedure = windowClass->procedure;
        created.title = windowName ? windowName : u"";
        created.parent = parent;
        created.style = style;
        created.exStyle = exStyle;
        created.instance = instance;
        created.menu = menu;
        // The creating thread becomes the owner: its queue receives the window's messages, and
        // only that thread may destroy it.
        created.owner = currentQueue(state);
        const std::uintptr_t handle = allocateWindowHandle(state);
        state.windows.emplace(handle, std::move(created));
        // Counted only after the insertion succeeded, so a failed allocation leaves the class free
        // to be unregistered.
        ++windowClass->windowCount;
        window = toHandle(handle);
        procedure = windowClass->procedure;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // The member order is CREATESTRUCTW's: height before width and y before x. It lives on this
    // stack frame, so a procedure may use the pointer only during the two messages below.
    CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    if (!callProcedure(procedure, window, WM_NCCREATE, 0, createParam)) {
        abandonCreation(window, procedure, false);
        return nullptr;
    }
    // Only -1 refuses here, while WM_NCCREATE refuses with 0; a procedure returning 0 for
    // WM_CREATE accepts.
    if (callProcedure(procedure, window, WM_CREATE, 0, createParam) == -1) {
        abandonCreation(window, procedure, true);
        return nullptr;
    }
    return window;
}

// Sends WM_DESTROY from the parent down and WM_NCDESTROY from the children up. With 0x10024 a
// child of 0x10020, the order is WM_DESTROY to 0x10020, WM_DESTROY and WM_NCDESTROY to 0x10024,
// then WM_NCDESTROY to 0x10020.
WIN32_SUBSET_API BOOL DestroyWindow(HWND window)
{
    User32State& state = user32();
    WNDPROC procedure = nullptr;
    {
        std::lock_guard lock(state.mutex);
        Window* found = findWindow(state, window);
        if (!found) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The procedure has to run on the thread that owns the window, so other threads are
        // refused.
        if (found->owner->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Asked again while its WM_DESTROY runs: already on its way.
        if (found->destroying) return TRUE;
        // Set under the lock and before any message, so a nested call returns at once and a
        // parent's search for children passes over this window.
        found->destroying = true;
        procedure = found->procedure;
    }

    callProcedure(procedure, window, WM_DESTROY, 0, 0);

    // The children of this thread go with it (after the parent's WM_DESTROY).
    for (;;) {
        // The search starts afresh for each child, because the procedures run unlocked and may
        // create or destroy windows, leaving a saved iterator or list out of date.
        HWND child = nullptr;
        {
            std::lock_guard lock(state.mutex);
            for (const auto& [handle, candidate] : state.windows) {
                if (candidate.parent == window && !candidate.destroying &&
                    candidate.owner->threadId == GetCurrentThreadId()) {
                    child = toHandle(handle);
                    break;
                }
            }
        }
        if (!child) break;
        DestroyWindow(child);
    }

    callProcedure(procedure, window, WM_NCDESTROY, 0, 0);
    std::lock_guard lock(state.mutex);
    // The handle stays valid through WM_NCDESTROY; eraseWindow does nothing if the entry is
    // already gone.
    eraseWindow(state, window);
    return TRUE;
}

WIN32_SUBSET_API BOOL IsWindow(HWND window)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    return findWindow(state, window) ? TRUE : FALSE;
}

WIN32_SUBSET_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    // Walks from the highest handle down, so the newest match wins until handles wrap.
    for (auto it = state.windows.rbegin(); it != state.windows.rend(); ++it) {
        const Window& candidate = it->second;
        // Only top-level windows are searched; message-only ones are left out too, as their parent
        // is HWND_MESSAGE.
        if (candidate.parent) continue;
        // A null class name or window name matches anything; with both null the newest top-level
        // window is returned.
        if (className) {
            auto windowClass = state.classes.find(candidate.classAtom);
            if (windowClass == state.classes.end() || !classMatches(windowClass->second, className)) continue;
        }
        if (windowName && !sameName(candidate.title, windowName)) continue;
        return toHandle(it->first);
    }
    return nullptr;
}

WIN32_SUBSET_API LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    const Window* found = findWindow(state, window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG_PTR>(found->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(found->exStyle);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(found->instance);
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(found->procedure);
        case GWLP_ID:
            // The menu argument of CreateWindowExW doubles as the identifier of a child window, so
            // both share one field.
            return reinterpret_cast<LONG_PTR>(found->menu);
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

WIN32_SUBSET_API HWND GetParent(HWND window)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    const Window* found = findWindow(state, window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A message-only window reports no parent. This null leaves the last error alone, unlike the
    // one for an unknown handle.
    return found->parent == HWND_MESSAGE ? nullptr : found->parent;
}

WIN32_SUBSET_API BOOL IsWindowVisible(HWND window)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    const Window* found = findWindow(state, window);
    // Tests the window's own style bit only; the parent's visibility plays no part.
    return found != nullptr && (found->style & WS_VISIBLE) != 0;
}

WIN32_SUBSET_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    Window* found = findWindow(state, window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The table holds only this process's windows, so the answer is its own identifier. On failure
    // the output is left untouched.
    if (processId) *processId = GetCurrentProcessId();
    return found->owner->threadId;
}

// Also serves classes registered without a procedure: TRUE for WM_NCCREATE and 0 for WM_CREATE let
// their creation succeed. Call it without the mutex, as WM_CLOSE leads to DestroyWindow, which
// locks it.
WIN32_SUBSET_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        default:
            return 0;
    }
}

// The activation context on Linux is always the process's default one: there
// is nothing to activate or deactivate around the call, so its result and its
// last error reach the caller unchanged.
WIN32_SUBSET_API ATOM IsolationAwareRegisterClassW(const WNDCLASSW* wndClass)
{
    return RegisterClassW(wndClass);
}

WIN32_SUBSET_API HWND IsolationAwareCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                                    DWORD style, int x, int y, int width, int height,
                                                    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance,
                           param);
}
