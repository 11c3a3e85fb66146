#pragma once

#include <windows.h>

// The codes of the component's WM_COPYDATA notifications (dwData).
enum NotificationCode : ULONG_PTR {
    ShowText = 1,
    // "view|text": the text of a named view (plugin/view_texts.h).
    ShowViewText = 2,
    // The room's state as JSON, for the streamer's controls
    // (plugin/room_state_text.h).
    RoomStateText = 3,
    SetIntSetting = 101,
    SetStringSetting = 102,
    SetColorSetting = 103,
    LogText = 200,
};
