// UTF-8 (command line, files, the console) to and from the system's UTF-16
// text, through the platform's code-page conversion.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

// Invalid input gives U+FFFD (to UTF-16) or "?" (to UTF-8) where it is bad.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

inline const WCHAR* AsWide(const std::u16string& text)
{
    return reinterpret_cast<const WCHAR*>(text.c_str());
}
inline std::u16string FromWide(const WCHAR* text)
{
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// A path as UTF-8 for messages, and a path's UTF-16 form for the system.
std::string PathText(const std::filesystem::path& path);
std::u16string PathWide(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);
