// The hidden window through which the managed component notifies the plug-in.
#pragma once

#include <windows.h>

// Registers the class, creates the window into NotifyWindow and announces its
// handle to the component with "init:".
void CreateNotifyWindow();

// Destroys the window and unregisters the class (at shut-down), and clears
// NotifyWindow. From a thread other than the window's, the window's own
// thread is asked to close it and given a while to do so. When the window
// remains, everything stays as it is, the library is kept mapped for good
// (its procedure must outlive the window) and a log line says so: false.
bool DestroyNotifyWindow();

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr const WCHAR* kNotifyWindowClass = TEXT("MirovanMusic Message-Only-Window");
inline constexpr UINT kLogTestMessage = WM_USER + 5;  // 1029
