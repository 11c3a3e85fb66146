// The hidden window through which the managed component notifies the plug-in.
#pragma once

#include <windows.h>

// Registers the class, creates the window into NotifyWindow and announces its
// handle to the component with "init:".
void CreateNotifyWindow();

// Destroys the window and unregisters the class (at shut-down).
void DestroyNotifyWindow();

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr const WCHAR* kNotifyWindowClass = TEXT("MirovanMusic Message-Only-Window");
inline constexpr UINT kLogTestMessage = WM_USER + 5;  // 1029
