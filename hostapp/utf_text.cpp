/*
 * Converts text with two calls to the platform each time: one to measure, one to fill a string of
 * exactly that size. Empty text, text longer than an int can count and a failed measurement all
 * give an empty string.
 */
#include "hostapp/utf_text.h"

#include <climits>

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    // An explicit length keeps the terminator out of the count, so `needed` is the length of the
    // text alone.
    const int count = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, nullptr, 0);
    if (needed <= 0) return {};
    std::u16string wide(static_cast<size_t>(needed), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, reinterpret_cast<WCHAR*>(wide.data()), needed);
    return wide;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const auto* wide = reinterpret_cast<const WCHAR*>(utf16.data());
    const int count = static_cast<int>(utf16.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, count, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

std::string PathText(const std::filesystem::path& path)
{
    return Utf16ToUtf8(path.u16string());
}

std::u16string PathWide(const std::filesystem::path& path)
{
    return path.u16string();
}

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    // Built from UTF-16, so the path doesn't depend on how the library reads narrow strings.
    return std::filesystem::path(Utf8ToUtf16(utf8));
}
