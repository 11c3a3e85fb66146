// Where the library's own log lines go. Internal to the library.
#pragma once

#include "platform/obsapi/wide_string.h"

#include <string>

namespace obsapi {

// One line of the host log (see host_log.h).
void WriteLogLine(WideString line);
// The line as a file or stderr shows it: UTF-8, CR and LF as "\r" and "\n".
std::string VisibleLine(WideView line);

}  // namespace obsapi
