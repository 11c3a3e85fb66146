// One WM_COPYDATA notification from the managed component.
#pragma once

#include <windows.h>

// Converts the payload and applies the notification to the shared state.
void HandleNotification(const COPYDATASTRUCT* data);
