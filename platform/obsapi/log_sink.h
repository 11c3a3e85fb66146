// Where the library's own log lines go. Internal to the library.
#pragma once

#include <string>

namespace obsapi {

// One line of the host log (see host_log.h).
void WriteLogLine(std::u16string line);
// The line as a file or stderr shows it: UTF-8, CR and LF as "\r" and "\n".
std::string VisibleLine(std::u16string_view line);

}  // namespace obsapi
