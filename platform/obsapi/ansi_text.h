// Narrow text in the ANSI code page to UTF-16. Internal to the library.
#pragma once

#include "platform/obsapi/wide_string.h"

#include <string>

namespace obsapi {

// The text up to its terminating NUL, converted as MultiByteToWideChar with
// CP_ACP and no flags does; empty for null or empty text.
WideString AnsiToUtf16(const char* text);

}  // namespace obsapi
