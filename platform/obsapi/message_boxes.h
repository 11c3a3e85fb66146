// OBSMessageBox shows nothing: each call is recorded here, exactly as given,
// and one line "message box: <text>" goes to stderr and to the host log. On
// stderr and in the log file, CR and LF in the text show as "\r" and "\n"; in
// the log's memory capture the line holds the text unchanged. Every call
// answers 1 (IDOK). Safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"

struct MessageBoxRecord {
    HWND owner = nullptr;
    WideString text;     // "" for a null text
    WideString caption;  // "" for a null caption
    UINT type = 0;
    bool captionGiven = false;  // the caption was not null
};

OBSAPI std::vector<MessageBoxRecord> RecordedMessageBoxes();
OBSAPI void ClearRecordedMessageBoxes();
