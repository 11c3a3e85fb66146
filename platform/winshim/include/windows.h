// <windows.h> of MinGW-w64, plus what its headers leave out that the
// platform SDK has: the isolation-aware forms of RegisterClassW and
// CreateWindowExW (isolation_aware_windows.cpp).
#pragma once

#include_next <windows.h>

// Each runs the call inside the calling module's own activation context (from
// its manifest resource 2; the process's default context when it has none),
// keeping the call's last-error value across the deactivation. When the
// context can't be set up or activated, the call is not made and fails.
extern "C" ATOM WINAPI IsolationAwareRegisterClassW(const WNDCLASSW* wndClass);
extern "C" HWND WINAPI IsolationAwareCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                                     DWORD style, int x, int y, int width, int height,
                                                     HWND parent, HMENU menu, HINSTANCE instance,
                                                     LPVOID param);
