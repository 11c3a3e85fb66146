// UTF-16 <-> UTF-8 for the layer's own use (file and module paths). Invalid
// input is replaced by U+FFFD, as MultiByteToWideChar does by default.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32subset {

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

// A system path (UTF-16, backslashes or slashes) as a Linux path.
std::string toLinuxPath(LPCWSTR path);

}  // namespace win32subset
