// Text helpers of the tests: UTF-16 as UTF-8 for failure messages, and file
// paths as the system's UTF-16 text.
#pragma once

#include "platform/obsapi/wide_string.h"
#include "tests/support/text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

inline std::string U8(WideView text)
{
    return test::Utf8(text);
}

inline WideString WidePath(const std::filesystem::path& path)
{
    const std::u16string units = path.u16string();
    return WideString(units.begin(), units.end());
}

// The file's bytes; the file is closed again on return (Windows can't delete
// an open file).
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
