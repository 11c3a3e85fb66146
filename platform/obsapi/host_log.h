// The host log behind Log and AppWarning, for the stand-in host and the tests.
//
// Every call makes one line: Log's formatted text as it is, AppWarning's
// after "Warning: ". The line is kept in memory (the latest MaxCapturedLines
// of them) and, when a log file is set, written to it in UTF-8 with each CR
// shown as "\r" and each LF as "\n", so that one call stays one line of the
// file. All of these functions may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"

inline constexpr size_t MaxCapturedLines = 10000;

// The text that Log would write for these arguments (see text_format.h for
// the conversions).
OBSAPI String FormatText(const WCHAR* format, ...);

// Starts a new log file there (an existing file is replaced); null stops
// writing to a file. False when the file can't be opened: then no file is set.
OBSAPI bool SetLogFile(const WCHAR* path);
// Also write each line to stderr (off at the start).
OBSAPI void SetLogEcho(bool toStderr);
OBSAPI bool LogEchoes();

OBSAPI std::vector<WideString> CapturedLog();
OBSAPI void ClearCapturedLog();
