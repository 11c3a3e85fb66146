/*
 * Converts UTF-16 text to UTF-8 for Pango in up to three passes: cut at the NUL and repair
 * surrogates, drop spaces at line ends unless they are to be kept, then encode. The repair must
 * come first, because the encoder fails on unpaired surrogates and its failure is taken for lack
 * of memory.
 */
#include "gfx/cairo/utf8_text.h"

#include <glib.h>

#include <cstddef>
#include <new>
#include <string_view>

#include "gfx/cairo/handles.h"

namespace gfx::cairo {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsLineBreak(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2029 || unit == 0x2028;
}

// The units to lay out: NUL-bounded, unpaired surrogates replaced.
std::u16string Sanitised(const WCHAR* text, int length)
{
    std::u16string units;
    if (text == nullptr) {
        return units;
    }
    const std::size_t limit =
        length < 0 ? std::u16string_view(text).size() : static_cast<std::size_t>(length);
    // The limit is tested before the unit is read, so an array filled to its end without a NUL is
    // not overrun.
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
        const char16_t unit = text[i];
        // A pair cut in half by the limit counts as unpaired: its high half becomes U+FFFD and the
        // low half is not read.
        if (IsHighSurrogate(unit) && i + 1 < limit && IsLowSurrogate(text[i + 1])) {
            units.push_back(unit);
            units.push_back(text[++i]);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            units.push_back(kReplacement);
        } else {
            units.push_back(unit);
        }
    }
    return units;
}

// Holds spaces back until the next unit shows whether they end a line: "a b  \n c " becomes "a b\n
// c". Only U+0020 counts, so a tab keeps the spaces before it.
std::u16string WithoutTrailingSpaces(const std::u16string& units)
{
    std::u16string kept;
    kept.reserve(units.size());
    std::size_t pendingSpaces = 0;
    for (const char16_t unit : units) {
        if (unit == u' ') {
            ++pendingSpaces;
            continue;
        }
        if (!IsLineBreak(unit)) {
            kept.append(pendingSpaces, u' ');
        }
        pendingSpaces = 0;
        kept.push_back(unit);
    }
    return kept;
}

std::string Utf16ToUtf8(const std::u16string& units)
{
    if (units.empty()) {
        return {};
    }
    glong written = 0;
    GCharPtr utf8(g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(units.data()),
                                  static_cast<glong>(units.size()), nullptr, &written, nullptr));
    if (!utf8) {
        throw std::bad_alloc();  // The units are valid UTF-16: only memory can fail.
    }
    return std::string(utf8.get(), static_cast<std::size_t>(written));
}

}  // namespace

std::string TextToUtf8(const WCHAR* text, int length, bool keepTrailingSpaces)
{
    std::u16string units = Sanitised(text, length);
    return Utf16ToUtf8(keepTrailingSpaces ? units : WithoutTrailingSpaces(units));
}

std::string FaceNameToUtf8(const WCHAR (&face)[LF_FACESIZE])
{
    // The array size serves as the upper bound; a shorter name ends at its NUL.
    return Utf16ToUtf8(Sanitised(face, LF_FACESIZE));
}

}  // namespace gfx::cairo
