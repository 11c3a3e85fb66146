// Conversions between UTF-16 (the library's text) and UTF-8 (files, the log,
// stderr). Internal to the library.
#pragma once

#include "platform/obsapi/wide_string.h"

#include <optional>
#include <string>
#include <string_view>

namespace obsapi {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(WideView text);
// Null when the bytes are not well-formed UTF-8 (overlong forms, surrogates and
// values beyond U+10FFFF included).
std::optional<WideString> FromUtf8(std::string_view bytes);

}  // namespace obsapi
