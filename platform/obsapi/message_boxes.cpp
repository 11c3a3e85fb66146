/*
 * Turns a message box call into a line on stderr, a line in the host log and a record in memory.
 * The records sit in one shared list behind a mutex, and reading them gives a copy, so callers
 * hold no reference into it.
 */
#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/message_boxes.h"

#include <cstdio>
#include <mutex>

#include "platform/obsapi/log_sink.h"

namespace {

struct Records {
    std::mutex mutex;
    std::vector<MessageBoxRecord> boxes;
};

Records& TheRecords()
{
    // Made on first use and never deleted, so calls made while the process ends still find it.
    static Records* const records = new Records;
    return *records;
}

}  // namespace

int OBSMessageBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type)
{
    try {
        MessageBoxRecord record;
        record.owner = owner;
        record.text = text ? text : TEXT("");
        record.caption = caption ? caption : TEXT("");
        record.captionGiven = caption != nullptr;
        record.type = type;
        const WideString line = TEXT("message box: ") + record.text;
        std::fprintf(stderr, "%s\n", obsapi::VisibleLine(line).c_str());
        obsapi::WriteLogLine(line);
        Records& records = TheRecords();
        // Locked only for the append, so lines from two threads may come out in another order than
        // their records.
        std::lock_guard lock(records.mutex);
        records.boxes.push_back(std::move(record));
    } catch (...) {
        // Out of memory: the box is not recorded; the answer stays the same.
    }
    return 1;  // IDOK
}

std::vector<MessageBoxRecord> RecordedMessageBoxes()
{
    Records& records = TheRecords();
    std::lock_guard lock(records.mutex);
    return records.boxes;
}

void ClearRecordedMessageBoxes()
{
    Records& records = TheRecords();
    std::lock_guard lock(records.mutex);
    records.boxes.clear();
}
