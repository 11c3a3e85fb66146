// Standard strings of the system's UTF-16 text: WCHAR is char16_t on Linux and
// wchar_t on Windows, 16 bits on both.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

using WideString = std::basic_string<WCHAR>;
using WideView = std::basic_string_view<WCHAR>;
