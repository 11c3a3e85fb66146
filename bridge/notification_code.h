#pragma once

#include <windows.h>

// The codes of the component's WM_COPYDATA notifications (dwData).
enum NotificationCode : ULONG_PTR {
    ShowText = 1,
    // "view|text": the text of a named view (plugin/view_texts.h).
    ShowViewText = 2,
    SetIntSetting = 101,
    SetStringSetting = 102,
    SetColorSetting = 103,
    LogText = 200,
};
