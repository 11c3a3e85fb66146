#include "bridge/notify_window.h"

#include "bridge/notification.h"
#include "bridge/runtime_host.h"
#include "plugin/plugin_state.h"

void CreateNotifyWindow()
{
    HINSTANCE process = GetModuleHandleW(nullptr);
    if (process == nullptr) return;

    WNDCLASSW windowClass = {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = NotifyWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = process;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kNotifyWindowClass;
    // A failed registration (the class may remain from an earlier start-up)
    // does not stop the creation.
    IsolationAwareRegisterClassW(&windowClass);

    // A hidden top-level window, never shown.
    NotifyWindow = IsolationAwareCreateWindowExW(
        0, kNotifyWindowClass, kNotifyWindowClass, WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, process, nullptr);
    SendCommand(FormatInitCommand(NotifyWindow));
}

namespace {

// How long shut-down waits for the window's own thread to close it.
constexpr UINT kCloseWaitMilliseconds = 2000;

// The window's procedure lives in this library: while the window may still
// receive messages, the library must never be unmapped.
void KeepLibraryMapped()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&NotifyWindowProc), &self);
}

}  // namespace

bool DestroyNotifyWindow()
{
    const HWND window = NotifyWindow;
    if (window != nullptr && IsWindow(window)) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            DestroyWindow(window);
        } else {
            // Only its own thread can destroy a window: that thread closes it
            // when it takes the message.
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, kCloseWaitMilliseconds, &answer);
        }
        if (IsWindow(window)) {
            Log(TEXT(
                "MirovanMusic: the notification window's thread did not close it; the plug-in stays loaded"));
            KeepLibraryMapped();
            return false;
        }
    }
    NotifyWindow = nullptr;
    if (HINSTANCE process = GetModuleHandleW(nullptr)) UnregisterClassW(kNotifyWindowClass, process);
    return true;
}

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
            case WM_COPYDATA:
                HandleNotification(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
                return 0;
            case WM_CLOSE:
                DestroyWindow(window);
                return 0;
            case WM_DESTROY:
                // Never a quit message: that would end the host's message loop.
                if (NotifyWindow == window) NotifyWindow = nullptr;
                return 0;
            case kLogTestMessage:
                Log(TEXT("my message.."));
                return 0;
            default:
                return DefWindowProcW(window, message, wParam, lParam);
        }
    } catch (...) {
        // Nothing may cross into the system's message dispatch.
        return 0;
    }
}
