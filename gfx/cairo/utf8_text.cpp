#include "gfx/cairo/utf8_text.h"

#include <glib.h>

#include <cstddef>
#include <new>
#include <string_view>
#include <vector>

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

// What a line can show of the characters that only stack or nest:
// - at most kMostMarks combining marks in a row (the limit of Unicode's
//   stream-safe text): a longer stack lies on the first ones, and shaping it
//   costs in the square of its length;
// - bidirectional embeddings, overrides and isolates nested at most
//   kDeepestNesting deep (as deep as the bidirectional algorithm goes): a
//   control beyond that, and a closing control with nothing left to close,
//   changes nothing there, and is left out, as is the closing control of one
//   left out.
constexpr int kMostMarks = 30;
constexpr std::size_t kDeepestNesting = 125;

bool OpensEmbedding(char32_t c)
{
    return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E;
}
bool OpensIsolate(char32_t c)
{
    return c >= 0x2066 && c <= 0x2068;
}

class Bounds {
public:
    // Whether the character is kept.
    bool Keep(char32_t c)
    {
        if (c <= 0xFFFF && IsLineBreak(static_cast<char16_t>(c))) {
            // A new paragraph closes whatever was open.
            nesting.clear();
            overflowEmbeddings = overflowIsolates = 0;
            marks = 0;
            return true;
        }
        if (g_unichar_combining_class(static_cast<gunichar>(c)) != 0) return ++marks <= kMostMarks;
        marks = 0;
        if (OpensEmbedding(c) || OpensIsolate(c)) {
            if (OpensIsolate(c) && (overflowIsolates > 0 || nesting.size() >= kDeepestNesting)) {
                ++overflowIsolates;
                return false;
            }
            if (overflowIsolates > 0) return false;  // inside an isolate left out
            if (nesting.size() >= kDeepestNesting) {
                ++overflowEmbeddings;
                return false;
            }
            nesting.push_back(OpensIsolate(c));
            return true;
        }
        if (c == 0x202C) {  // PDF
            if (overflowIsolates > 0) return false;
            if (overflowEmbeddings > 0) {
                --overflowEmbeddings;
                return false;
            }
            if (nesting.empty() || nesting.back()) return false;
            nesting.pop_back();
            return true;
        }
        if (c == 0x2069) {  // PDI
            if (overflowIsolates > 0) {
                --overflowIsolates;
                return false;
            }
            std::size_t open = nesting.size();
            while (open > 0 && !nesting[open - 1]) --open;
            if (open == 0) return false;
            nesting.resize(open - 1);
            overflowEmbeddings = 0;
            return true;
        }
        return true;
    }

private:
    std::vector<bool> nesting;  // open controls, innermost last: true for an isolate
    std::size_t overflowEmbeddings = 0;
    std::size_t overflowIsolates = 0;
    int marks = 0;
};

// The units to lay out: NUL-bounded, unpaired surrogates replaced, stacks and
// nestings bounded as above.
std::u16string Sanitised(const WCHAR* text, int length)
{
    std::u16string units;
    if (text == nullptr) {
        return units;
    }
    const std::size_t limit =
        length < 0 ? std::u16string_view(text).size() : static_cast<std::size_t>(length);
    Bounds bounds;
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < limit && IsLowSurrogate(text[i + 1])) {
            const char16_t low = text[++i];
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
            if (!bounds.Keep(c)) continue;
            units.push_back(unit);
            units.push_back(low);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            units.push_back(kReplacement);
            bounds.Keep(kReplacement);
        } else if (bounds.Keep(unit)) {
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
