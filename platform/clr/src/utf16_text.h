// Conversion of the hosting API's UTF-16 texts for Mono, which takes UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace clr {

// The UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The NUL-terminated text as a view; empty for a null pointer.
std::u16string_view View(LPCWSTR text);

}  // namespace clr
