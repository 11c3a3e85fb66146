// Code pages: GetACP, MultiByteToWideChar and WideCharToMultiByte through
// iconv, always to and from UTF-16LE.
//
// The ANSI code page is UTF-8 (65001), which carries every script, unless the
// environment variable MIROVAN_ACP names another one that the layer can
// convert (for example 936 or 1252).
#include <errno.h>
#include <iconv.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "text_conversion.h"

namespace win32subset {
namespace {

constexpr UINT defaultAnsiCodePage = CP_UTF8;
constexpr UINT asciiCodePage = 20127;
constexpr UINT westernCodePage = 1252;
constexpr char16_t replacementCharacter = u'\uFFFD';

// Other pages get the number as a suffix, so 936 becomes "CP936". Whether iconv knows the name
// shows only when converter() opens it. CP_ACP must have gone through resolve() first, or it would
// become "CP0".
std::string iconvName(UINT codePage)
{
    switch (codePage) {
        case CP_UTF8:
            return "UTF-8";
        case asciiCodePage:
            return "ASCII";
        default:
            return "CP" + std::to_string(codePage);
    }
}

enum class Direction { toUtf16, fromUtf16 };

// Owns one iconv descriptor and closes it once. It can be moved but not copied; a moved-from
// object holds the invalid handle, so its destructor closes nothing. That lets converter() move a
// temporary into its map.
class Converter {
public:
    explicit Converter(iconv_t handle) : handle_(handle) {}
    Converter(Converter&& other) noexcept : handle_(std::exchange(other.handle_, invalid())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter()
    {
        if (valid()) iconv_close(handle_);
    }
    bool valid() const { return handle_ != invalid(); }
    iconv_t get() const { return handle_; }
    // Back to the initial shift state, after an error or before new input.
    void reset() const { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    // iconv_open reports failure with this value, not with null.
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t handle_;
};

// iconv descriptors carry conversion state, so each thread keeps its own.
const Converter& converter(UINT codePage, Direction direction)
{
    // A failed open is stored as well, as an invalid Converter, so an unsupported page is tried
    // once per thread and direction. Map entries do not move when others are added, so the
    // returned reference stays good until the thread ends.
    thread_local std::map<std::pair<UINT, Direction>, Converter> converters;
    const auto key = std::make_pair(codePage, direction);
    auto it = converters.find(key);
    if (it == converters.end()) {
        const std::string name = iconvName(codePage);
        // iconv_open takes the target first, then the source. Naming the byte order keeps iconv
        // from writing a byte-order mark or treating one as a signal.
        iconv_t handle = direction == Direction::toUtf16 ? iconv_open("UTF-16LE", name.c_str())
                                                         : iconv_open(name.c_str(), "UTF-16LE");
        it = converters.emplace(key, Converter(handle)).first;
    }
    return it->second;
}

// Windows' 1252 maps the five bytes that have no character to the C1
// controls of the same value; iconv's table leaves them out.
bool isWesternPassThrough(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// The length of the longest start of a well-formed UTF-8 sequence at text
// (at least 1): that much is replaced by one U+FFFD.
std::size_t invalidUtf8Length(const unsigned char* text, std::size_t size)
{
    // Needs at least one byte. For E2 82 41 the lead asks for three bytes, 82 fits and 41 is never
    // reached, so the result is 2 and 41 is decoded on its own. For ED A0 80 the second byte is
    // out of range, so the result is 1.
    const unsigned char lead = text[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // These four leads narrow the second byte's range: E0 and F0 to shut out overlong forms,
        // ED to shut out surrogates, F4 to stay within U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5 upward can't start a sequence.
        return 1;
    }
    std::size_t taken = 1;
    // Stops one byte short of the full length, since the result covers only the incomplete start
    // of a sequence.
    while (taken < length - 1 && taken < size && text[taken] >= low && text[taken] <= high) {
        // The narrowed range holds for the second byte alone; later ones may be anything from 80
        // to BF.
        low = 0x80;
        high = 0xBF;
        ++taken;
    }
    return taken;
}

enum class Outcome { converted, invalidCharacters, unsupportedCodePage };

void appendUtf16Le(std::u16string& out, const char* bytes, std::size_t size)
{
    // Puts the low byte first whatever the machine's own order: 2D 4E gives U+4E2D. The casts to
    // unsigned char keep bytes from 0x80 up from being sign-extended into the other half.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
}

// Appends to `out` and lets iconv run until it stops at a bad sequence, which is handled here
// before iconv is started again behind it. When `strict` ends the work early, `out` still holds
// what came before, so callers must go by the outcome.
Outcome decode(UINT codePage, std::string_view in, bool strict, std::u16string& out)
{
    const Converter& cd = converter(codePage, Direction::toUtf16);
    if (!cd.valid()) return Outcome::unsupportedCodePage;
    // The descriptor is shared by all calls on this thread, and an earlier one may have stopped in
    // the middle of a text.
    cd.reset();
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[1024];
    while (left > 0) {
        char* target = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = iconv(cd.get(), &source, &left, &target, &room);
        // Done before the result is examined, because iconv has already delivered the characters
        // ahead of an error.
        appendUtf16Le(out, buffer, static_cast<std::size_t>(target - buffer));
        // E2BIG only means that the buffer is full; source and left have moved on, and the next
        // round continues from there with an empty buffer.
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: an invalid or incomplete sequence at source.
        const auto* bad = reinterpret_cast<const unsigned char*>(source);
        std::size_t skipped = 1;
        // Tested before `strict`, so these five bytes are valid 1252 input even when invalid
        // characters are to be reported.
        if (codePage == westernCodePage && isWesternPassThrough(*bad)) {
            out.push_back(*bad);
        } else if (strict) {
            return Outcome::invalidCharacters;
        } else {
            // In other code pages a bad sequence costs one byte, and decoding resumes at the next.
            if (codePage == CP_UTF8) skipped = invalidUtf8Length(bad, left);
            out.push_back(replacementCharacter);
        }
        source += skipped;
        left -= skipped;
        cd.reset();
    }
    return Outcome::converted;
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Unmappable characters become defaultChar (and set usedDefault); for UTF-8
// only unpaired surrogates are invalid, and they become U+FFFD.
Outcome encode(UINT codePage, std::u16string_view in, bool strict, std::string_view defaultChar,
               bool& usedDefault, std::string& out)
{
    const Converter& cd = converter(codePage, Direction::fromUtf16);
    if (!cd.valid()) return Outcome::unsupportedCodePage;
    cd.reset();
    std::string bytes;
    bytes.reserve(in.size() * 2);
    // Splits each unit into low and high byte by hand, to match the "UTF-16LE" the descriptor was
    // opened with on any machine.
    for (char16_t unit : in) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    char* source = bytes.data();
    std::size_t left = bytes.size();
    char buffer[1024];
    while (left > 0) {
        char* target = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = iconv(cd.get(), &source, &left, &target, &room);
        out.append(buffer, static_cast<std::size_t>(target - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Turns the bytes left into a position in `in`: with 5 units and 6 bytes left, 3 units
        // remain and the failing one is at index 2.
        const std::size_t index = in.size() - left / 2;
        const char16_t unit = in[index];
        std::size_t units = 1;
        // A surrogate pair is one character, so it is skipped as a whole and replaced once;
        // otherwise an emoji would yield two substitutes in 1252.
        if (isHighSurrogate(unit) && index + 1 < in.size() && isLowSurrogate(in[index + 1])) units = 2;
        if (codePage == westernCodePage && isWesternPassThrough(unit)) {
            out.push_back(static_cast<char>(unit));
        } else if (strict) {
            return Outcome::invalidCharacters;
        } else if (codePage == CP_UTF8) {
            // The UTF-8 form of U+FFFD. `usedDefault` stays as it was, since the default character
            // plays no part in UTF-8.
            out.append("\xEF\xBF\xBD");
        } else {
            // Goes in as raw bytes without conversion, so it must already be in the target code
            // page.
            out.append(defaultChar);
            usedDefault = true;
        }
        source += units * 2;
        left -= units * 2;
        cd.reset();
    }
    return Outcome::converted;
}

// Any setting that can't be used falls back to UTF-8 without an error: an empty one, "abc",
// "936x", a number too large for UINT, or a page that iconv converts in one direction only.
UINT configuredAnsiCodePage()
{
    const char* setting = std::getenv("MIROVAN_ACP");
    if (!setting || !*setting) return defaultAnsiCodePage;
    UINT codePage = 0;
    const char* end = setting + std::strlen(setting);
    const auto [rest, error] = std::from_chars(setting, end, codePage);
    // 0 is refused because it stands for the ANSI page itself, and resolve() would get it back
    // unresolved.
    if (error != std::errc() || rest != end || codePage == CP_ACP) return defaultAnsiCodePage;
    if (!converter(codePage, Direction::toUtf16).valid() ||
        !converter(codePage, Direction::fromUtf16).valid()) {
        return defaultAnsiCodePage;
    }
    return codePage;
}

UINT resolve(UINT codePage)
{
    return codePage == CP_ACP ? GetACP() : codePage;
}

// 0 is what both conversion functions return on failure, so they can set the error and return in
// one statement.
int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

int failFor(Outcome outcome)
{
    return fail(outcome == Outcome::unsupportedCodePage ? ERROR_INVALID_PARAMETER
                                                        : ERROR_NO_UNICODE_TRANSLATION);
}

}  // namespace

// Not strict, so an unpaired surrogate becomes U+FFFD and does not stop the conversion. Unlike the
// API functions below, this one and utf8ToUtf16 let std::bad_alloc through to the caller.
std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    bool usedDefault = false;
    encode(CP_UTF8, text, false, {}, usedDefault, out);
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    decode(CP_UTF8, text, false, out);
    return out;
}

}  // namespace win32subset

using namespace win32subset;

WIN32_SUBSET_API UINT GetACP()
{
    // Worked out at the first call and then fixed for the process; changing the environment
    // variable later has no effect. C++ makes this initialization safe between threads.
    static const UINT codePage = configuredAnsiCodePage();
    return codePage;
}

WIN32_SUBSET_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount,
                                         LPWSTR wide, int wideCount)
{
    // An empty input is an error, not an empty result. A null target is accepted only with size 0,
    // the request for the needed length.
    if (!multiByte || multiByteCount == 0 || multiByteCount < -1 || wideCount < 0 ||
        (!wide && wideCount != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Must come before the flag check, which depends on whether the real page is UTF-8.
    codePage = resolve(codePage);
    const DWORD allowed =
        codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
    if (flags & ~allowed) return fail(ERROR_INVALID_FLAGS);
    // With -1 the terminator is converted and counted too: "abc" gives 4. With an explicit count
    // no terminator is added, so 3 gives 3.
    const std::size_t length =
        multiByteCount == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteCount);
    try {
        // The result is built here first, so `wide` is untouched when the input is invalid or the
        // buffer too small.
        std::u16string text;
        const Outcome outcome =
            decode(codePage, std::string_view(multiByte, length), (flags & MB_ERR_INVALID_CHARS) != 0, text);
        if (outcome != Outcome::converted) return failFor(outcome);
        if (text.size() > INT_MAX) return fail(ERROR_INSUFFICIENT_BUFFER);
        const int needed = static_cast<int>(text.size());
        if (wideCount == 0) return needed;
        if (needed > wideCount) return fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(wide, text.data(), text.size() * sizeof(char16_t));
        return needed;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

WIN32_SUBSET_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount,
                                         LPSTR multiByte, int multiByteCount, LPCSTR defaultChar,
                                         LPBOOL usedDefaultChar)
{
    if (!wide || wideCount == 0 || wideCount < -1 || multiByteCount < 0 ||
        (!multiByte && multiByteCount != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    codePage = resolve(codePage);
    if (codePage == CP_UTF8) {
        if (flags & ~WC_ERR_INVALID_CHARS) return fail(ERROR_INVALID_FLAGS);
        // Refused even when the text would need no substitute.
        if (defaultChar || usedDefaultChar) return fail(ERROR_INVALID_PARAMETER);
    } else if (flags & ~WC_NO_BEST_FIT_CHARS) {
        return fail(ERROR_INVALID_FLAGS);
    }
    const std::size_t length =
        wideCount == -1 ? std::char_traits<char16_t>::length(wide) + 1 : static_cast<std::size_t>(wideCount);
    try {
        std::string text;
        bool usedDefault = false;
        // A null or empty default gives "?"; otherwise the whole string up to its terminator is
        // used, not just its first character.
        const std::string_view substitute = defaultChar && *defaultChar ? std::string_view(defaultChar) : "?";
        const Outcome outcome = encode(codePage, std::u16string_view(wide, length),
                                       (flags & WC_ERR_INVALID_CHARS) != 0, substitute, usedDefault, text);
        if (outcome != Outcome::converted) return failFor(outcome);
        if (text.size() > INT_MAX) return fail(ERROR_INSUFFICIENT_BUFFER);
        const int needed = static_cast<int>(text.size());
        // Set before the size checks, so the caller learns of substitutions even when only asking
        // for the length or when the buffer proves too small.
        if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
        if (multiByteCount == 0) return needed;
        if (needed > multiByteCount) return fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(multiByte, text.data(), text.size());
        return needed;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}
