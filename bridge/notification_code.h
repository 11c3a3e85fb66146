#pragma once

#include <windows.h>

// The codes of the component's WM_COPYDATA notifications (dwData).
enum NotificationCode : ULONG_PTR {
    ShowText = 1,
    SetIntSetting = 101,
    SetStringSetting = 102,
    SetColorSetting = 103,
    LogText = 200,
};
