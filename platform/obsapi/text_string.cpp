// String: UTF-16 text with its count. The buffer comes from malloc and holds
// length + 1 units; a String of length 0 holds no buffer at all. When memory
// can't be had an operation leaves the String as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"
#include "platform/obsapi/ansi_text.h"

namespace {

// Null counts as empty, so callers can pass on a null text without a check of their own.
size_t TextLength(const WCHAR* text)
{
    if (text == nullptr) return 0;
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// A new buffer with the two pieces joined and terminated, or null.
WCHAR* Join(const WCHAR* a, size_t aLength, const WCHAR* b, size_t bLength)
{
    const size_t total = aLength + bLength;
    // Null also stands for an empty result, so a caller that must tell empty from failure has to
    // look at the lengths. The upper bound keeps the count, terminator included, within a UINT.
    if (total == 0 || total >= std::numeric_limits<UINT>::max()) return nullptr;
    auto* buffer = static_cast<WCHAR*>(std::malloc((total + 1) * sizeof(WCHAR)));
    if (buffer == nullptr) return nullptr;
    // An empty piece may come with a null pointer, which memcpy doesn't accept even for zero
    // bytes.
    if (aLength != 0) std::memcpy(buffer, a, aLength * sizeof(WCHAR));
    if (bLength != 0) std::memcpy(buffer + aLength, b, bLength * sizeof(WCHAR));
    buffer[total] = 0;
    return buffer;
}

// No buffer gives an empty view, so two empty Strings compare equal.
WideView View(const String& s)
{
    return s.text ? WideView(s.text, s.length) : WideView();
}

// 99 lies above the largest base ToInt takes, so its one comparison with the base stops at letters
// too high for the base and at other units alike.
int DigitValue(WCHAR c)
{
    if (c >= TEXT('0') && c <= TEXT('9')) return c - TEXT('0');
    if (c >= TEXT('a') && c <= TEXT('z')) return c - TEXT('a') + 10;
    if (c >= TEXT('A') && c <= TEXT('Z')) return c - TEXT('A') + 10;
    return 99;
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool IsSpace(WCHAR c)
{
    return c == TEXT(' ') || (c >= TEXT('\t') && c <= TEXT('\r'));
}

}  // namespace

String::String() : text(nullptr), length(0) {}

String::String(const WCHAR* wide) : text(nullptr), length(0)
{
    const size_t n = TextLength(wide);
    text = Join(wide, n, nullptr, 0);
    // Set only once the buffer exists, so a failed allocation leaves a valid empty String.
    if (text != nullptr) length = static_cast<UINT>(n);
}

String::String(const char* narrow) : text(nullptr), length(0)
{
    const WideString wide = obsapi::AnsiToUtf16(narrow);
    text = Join(wide.data(), wide.size(), nullptr, 0);
    if (text != nullptr) length = static_cast<UINT>(wide.size());
}

String::String(const String& other) : text(Join(other.text, other.length, nullptr, 0)), length(0)
{
    if (text != nullptr) length = other.length;
}

String::String(String&& other) noexcept : text(other.text), length(other.length)
{
    // Emptied so that the destructor of `other` doesn't free the buffer taken over.
    other.text = nullptr;
    other.length = 0;
}

String::~String()
{
    std::free(text);
}

String& String::operator=(const String& other)
{
    if (this != &other) *this = String(other);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Without this check a self-move would free the buffer and then keep the pointer to it.
    if (this != &other) {
        std::free(text);
        text = other.text;
        length = other.length;
        other.text = nullptr;
        other.length = 0;
    }
    return *this;
}

String& String::operator=(const WCHAR* wide)
{
    // Built first: `wide` may point into this String's own text.
    return *this = String(wide);
}

String& String::operator<<(const String& other)
{
    if (other.length == 0) return *this;
    // Joined before the old buffer is freed, so a String can be appended to itself.
    WCHAR* joined = Join(text, length, other.text, other.length);
    if (joined != nullptr) {
        const UINT total = length + other.length;
        std::free(text);
        text = joined;
        length = total;
    }
    return *this;
}

String& String::operator<<(const WCHAR* wide)
{
    const size_t n = TextLength(wide);
    if (n == 0) return *this;
    // As above, `wide` may point into this String's own text, which lives until the join is done.
    WCHAR* joined = Join(text, length, wide, n);
    if (joined != nullptr) {
        const auto total = static_cast<UINT>(length + n);
        std::free(text);
        text = joined;
        length = total;
    }
    return *this;
}

String& String::operator<<(int value)
{
    // The longest int takes 11 units, a sign and ten digits, so 16 leave room for the terminator.
    WCHAR digits[16];
    size_t n = 0;
    // Through unsigned arithmetic, so INT32_MIN needs no special case.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) magnitude = 0u - magnitude;
    // Digits come out lowest first: -42 is stored as 2, 4, '-' and turned round below. The test
    // sits at the end so that 0 still prints one digit.
    do {
        digits[n++] = static_cast<WCHAR>(TEXT('0') + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = TEXT('-');
    WCHAR decimal[16];
    for (size_t i = 0; i < n; ++i) decimal[i] = digits[n - 1 - i];
    decimal[n] = 0;
    return *this << decimal;
}

bool String::operator==(const String& other) const
{
    return View(*this) == View(other);
}

// Returns a pointer to the rest of the text from that token on, not cut at the next delimiter, and
// valid only until the String changes. In "a,,b" index 1 points at ",b" (an empty token), index 2
// at "b", and index 3 gives null.
const WCHAR* String::GetTokenOffset(int index, WCHAR delimiter) const
{
    if (index < 0 || text == nullptr) return nullptr;
    UINT position = 0;
    for (int token = 0; token < index; ++token) {
        while (position < length && text[position] != delimiter) ++position;
        if (position == length) return nullptr;
        ++position;  // past the delimiter: the next token begins here
    }
    return text + position;
}

// A missing token and an empty one both come back as an empty String; GetTokenOffset tells them
// apart.
String String::GetToken(int index, WCHAR delimiter) const
{
    const WCHAR* begin = GetTokenOffset(index, delimiter);
    if (begin == nullptr) return String();
    const WCHAR* end = begin;
    const WCHAR* const last = text + length;
    while (end != last && *end != delimiter) ++end;
    String token;
    // Filled in directly because the token has no terminator at `end` for a constructor to find.
    token.text = Join(begin, static_cast<size_t>(end - begin), nullptr, 0);
    if (token.text != nullptr) token.length = static_cast<UINT>(end - begin);
    return token;
}

// Skips leading space, takes one sign, and reads up to the first unit that is no digit of the
// base, so "12px" gives 12. No digits or a bad base gives 0, and values out of range clamp to the
// limits of int.
int String::ToInt(int base) const
{
    if (base < 2 || base > 36 || text == nullptr) return 0;
    UINT i = 0;
    while (i < length && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == TEXT('+') || text[i] == TEXT('-'))) negative = text[i++] == TEXT('-');
    // An "0x" prefix in base 16, as strtol takes it, when a hex digit follows.
    if (base == 16 && i + 2 < length && text[i] == TEXT('0') &&
        (text[i + 1] == TEXT('x') || text[i + 1] == TEXT('X')) && DigitValue(text[i + 2]) < 16) {
        i += 2;
    }
    // Accumulated as a magnitude; past 2^31 it stops growing, which is all the
    // saturation needs.
    const std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < length; ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) break;
        magnitude = magnitude * base + digit;
        // The held value times 36 still fits easily in 64 bits, so no number of digits can
        // overflow.
        if (magnitude > limit) magnitude = limit + 1;
    }
    // At exactly 2^31 the negative result is the minimum itself, while the positive one is already
    // one too large; >= serves both.
    if (negative) return magnitude >= limit ? std::numeric_limits<int>::min() : static_cast<int>(-magnitude);
    return magnitude >= limit ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

// Replaces from left to right without overlaps and doesn't search the inserted text again: "aaa"
// with "aa" replaced by "b" gives "ba".
String& String::FindReplace(const WCHAR* find, const WCHAR* replacement)
{
    const size_t findLength = TextLength(find);
    if (findLength == 0 || text == nullptr) return *this;
    const WideView needle(find, findLength);
    const WideView with(replacement ? replacement : TEXT(""), TextLength(replacement));
    const WideView source = View(*this);
    if (source.find(needle) == WideView::npos) return *this;
    // Built apart from the buffer, so both arguments may point into this String's own text.
    WideString result;
    size_t position = 0;
    for (size_t hit; (hit = source.find(needle, position)) != WideView::npos; position = hit + findLength) {
        result.append(source.substr(position, hit - position));
        result.append(with);
    }
    result.append(source.substr(position));
    String replaced;
    replaced.text = Join(result.data(), result.size(), nullptr, 0);
    // Join returns null for an empty result too; result.empty() tells a text that was wholly
    // removed from a failed allocation, which leaves the String unchanged.
    if (replaced.text != nullptr || result.empty()) {
        replaced.length = static_cast<UINT>(result.size());
        *this = std::move(replaced);
    }
    return *this;
}

// Gives an empty text instead of null; the pointer lasts until the String changes or is destroyed.
const WCHAR* String::c_str() const
{
    return text != nullptr ? text : TEXT("");
}
