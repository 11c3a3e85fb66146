// printf-style formatting of UTF-16 texts, for Log and AppWarning. Internal to
// the library; the host reaches it through FormatText (host_log.h).
//
// Conversions: d i u x X o c s f F e E g G and %%, with the flags - + space # 0,
// a width and a precision (either may be *, read as an int), and the length
// modifiers hh h l ll z j t (L for the floating conversions). %s and %ls take
// a WCHAR text (null shows as "(null)"), %c and %lc one UTF-16 unit passed as
// an int. A width or precision above 4096 counts as 4096. Anything else after
// a '%' is copied to the result as it stands and takes no argument.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"

namespace obsapi {

WideString FormatTextV(const WCHAR* format, va_list args);

}  // namespace obsapi
