// UTF-16 <-> UTF-8 for test assertions and messages.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace test {

// A surrogate without its partner is not refused but encoded by itself in three bytes: 0xD800
// becomes ED A0 80. Embedded NULs are kept, since the view carries its length.
inline std::string Utf8(std::basic_string_view<WCHAR> text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        // The bound is checked before the next unit is read, so a high surrogate at the very end
        // counts as unpaired.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written below as
            // F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string Utf8(const WCHAR* text)
{
    // A view cannot be made from a null pointer, so null becomes an empty string here. Other text
    // is read up to its first NUL.
    return text == nullptr ? std::string() : Utf8(std::basic_string_view<WCHAR>(text));
}

// Expects valid UTF-8: the lead byte alone decides how many bytes follow, and they are not
// checked. For E7 82 B9 the value grows from 0x7 to 0x1C2 to 0x70B9.
inline std::u16string Utf16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        int extra;
        if (b < 0x80)
            c = b, extra = 0;
        else if (b < 0xE0)
            c = b & 0x1F, extra = 1;
        else if (b < 0xF0)
            c = b & 0x0F, extra = 2;
        else
            c = b & 0x07, extra = 3;
        ++i;
        // A sequence cut off by the end of the string stops here and gives the bits read so far.
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) c = (c << 6) | (utf8[i] & 0x3F);
        if (c >= 0x10000) {
            // The way back to a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give
            // D83D and whose lower ten bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace test
