/*
 * Turns a printf-style UTF-16 format and its va_list into a WideString. FormatTextV copies plain
 * text and hands what follows a '%' to ReadDirective; Known then decides whether the directive may
 * fetch an argument. Numbers go through PrintfFormat and AppendPrinted to the C library's
 * snprintf, while texts and single units go through AppendPadded. Arguments have to be fetched in
 * format order and with their promoted type, since one wrong va_arg spoils those after it.
 */
#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace obsapi {

namespace {

constexpr int MaxField = 4096;

// A width or precision of -1 means none has been read. A star flag means the number still has to
// come from the arguments, which ReadDirective doesn't touch.
struct Directive {
    std::string flags;
    bool widthStar = false;
    int width = -1;
    bool hasPrecision = false;
    bool precisionStar = false;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

// Has to accept only what the switch in FormatTextV can fetch and print. A pair such as "%hs" is
// refused here, because the length gives no argument type for that conversion.
bool Known(const Directive& directive)
{
    const std::string& l = directive.length;
    switch (directive.conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return l.empty() || l == "hh" || l == "h" || l == "l" || l == "ll" || l == "z" || l == "j" ||
                   l == "t";
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return l.empty() || l == "l" || l == "L";
        case 'c':
        case 's':
            return l.empty() || l == "l";
        case '%':
            return true;
        default:
            return false;
    }
}

// Reads the conversion directive after a '%' at format[i]; i ends past it.
Directive ReadDirective(const WCHAR* format, size_t& i)
{
    Directive directive;
    auto readNumber = [&]() {
        long value = 0;
        while (format[i] >= TEXT('0') && format[i] <= TEXT('9')) {
            // Digits past the cap are consumed but no longer added, so a long run can't overflow:
            // 99999 stops growing at 9999 and is returned as 4096.
            if (value <= MaxField) value = value * 10 + (format[i] - TEXT('0'));
            ++i;
        }
        return static_cast<int>(value > MaxField ? MaxField : value);
    };
    // Leading zeros are taken as flags before the width is read, so "%05d" gives the flag 0 and
    // the width 5.
    while (format[i] == TEXT('-') || format[i] == TEXT('+') || format[i] == TEXT(' ') ||
           format[i] == TEXT('#') || format[i] == TEXT('0')) {
        directive.flags += static_cast<char>(format[i++]);
    }
    if (format[i] == TEXT('*')) {
        directive.widthStar = true;
        ++i;
    } else if (format[i] >= TEXT('0') && format[i] <= TEXT('9')) {
        directive.width = readNumber();
    }
    if (format[i] == TEXT('.')) {
        directive.hasPrecision = true;
        ++i;
        if (format[i] == TEXT('*')) {
            directive.precisionStar = true;
            ++i;
        } else {
            // A '.' with no digits after it reads as precision 0, as in C.
            directive.precision = readNumber();
        }
    }
    while (format[i] == TEXT('h') || format[i] == TEXT('l') || format[i] == TEXT('z') ||
           format[i] == TEXT('j') || format[i] == TEXT('t') || format[i] == TEXT('L')) {
        directive.length += static_cast<char>(format[i++]);
        // No known length has three letters, so reading can stop there; Known refuses the
        // directive.
        if (directive.length.size() > 2) break;
    }
    const WCHAR c = format[i];
    if (c != 0) {
        // A unit beyond ASCII becomes '?', which Known refuses. Plain narrowing would turn U+0164
        // into 'd' and fetch an argument. At the end of the format the conversion stays 0 and i
        // stays on the terminator, so the caller's loop ends.
        directive.conversion = c < 0x80 ? static_cast<char>(c) : '?';
        ++i;
    }
    return directive;
}

// Spells the directive for snprintf with the star values filled in and the caller's length in
// place of the original one: "%-*hd" with a width of 6 becomes "%-6lld".
std::string PrintfFormat(const Directive& directive, const char* lengthAndConversion)
{
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // operator+ of a literal and a temporary string.
    std::string out = "%";
    out += directive.flags;
    if (directive.width >= 0) out += std::to_string(directive.width);
    if (directive.hasPrecision) {
        out += '.';
        out += std::to_string(directive.precision < 0 ? 0 : directive.precision);
    }
    out += lengthAndConversion;
    return out;
}

// Measures first, then prints into a buffer with room for the terminator, which is cut off again.
// `Value` has to be the type the format names. An error or an empty result, such as zero with
// precision 0, appends nothing.
template <typename Value>
void AppendPrinted(WideString& out, const std::string& printfFormat, Value value)
{
    const int needed = std::snprintf(nullptr, 0, printfFormat.c_str(), value);
    if (needed <= 0) return;
    std::string printed(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(printed.data(), printed.size(), printfFormat.c_str(), value);
    printed.resize(static_cast<size_t>(needed));
    out.append(printed.begin(), printed.end());
}

// The width counts UTF-16 units. Longer text is kept whole, and the padding is spaces even with
// the flag 0.
void AppendPadded(WideString& out, const Directive& directive, WideView text)
{
    const size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
    const size_t padding = width > text.size() ? width - text.size() : 0;
    const bool left = directive.flags.find('-') != std::string::npos;
    if (!left) out.append(padding, TEXT(' '));
    out.append(text);
    if (left) out.append(padding, TEXT(' '));
}

}  // namespace

WideString FormatTextV(const WCHAR* format, va_list args)
{
    WideString out;
    if (format == nullptr) return out;
    size_t i = 0;
    while (format[i] != 0) {
        if (format[i] != TEXT('%')) {
            out += format[i++];
            continue;
        }
        // Remembers the '%' so that a refused directive can be copied out unchanged.
        const size_t start = i++;
        Directive directive = ReadDirective(format, i);
        if (!Known(directive)) {
            out.append(format + start, format + i);
            continue;
        }
        // Comes before the stars are resolved, so a percent sign takes no argument even with a '*'
        // before it.
        if (directive.conversion == '%') {
            out += TEXT('%');
            continue;
        }
        // A negative width means left alignment, as in C: -8 becomes the flag '-' and the width 8.
        // The sign is changed in long long because the magnitude of INT_MIN doesn't fit an int.
        // The width is fetched before the precision, in the order the caller passed them.
        if (directive.widthStar) {
            const int width = va_arg(args, int);
            if (width < 0) directive.flags += '-';
            const long long magnitude = width < 0 ? -static_cast<long long>(width) : width;
            directive.width = static_cast<int>(magnitude > MaxField ? MaxField : magnitude);
        }
        // A negative precision counts as none at all, as in C.
        if (directive.precisionStar) {
            const int precision = va_arg(args, int);
            directive.hasPrecision = precision >= 0;
            directive.precision = precision > MaxField ? MaxField : precision;
        }
        const std::string& l = directive.length;
        const char c = directive.conversion;
        switch (c) {
            case 'd':
            case 'i': {
                long long value = 0;
                if (l == "ll") {
                    value = va_arg(args, long long);
                } else if (l == "l") {
                    value = va_arg(args, long);
                } else if (l == "z") {
                    value = static_cast<long long>(va_arg(args, size_t));
                } else if (l == "j") {
                    value = va_arg(args, std::intmax_t);
                } else if (l == "t") {
                    value = va_arg(args, std::ptrdiff_t);
                } else {
                    // Types smaller than int arrive promoted to int, so the value is cut back
                    // here: 300 under "%hhd" prints as 44.
                    const int promoted = va_arg(args, int);
                    value = l == "hh"  ? static_cast<signed char>(promoted)
                            : l == "h" ? static_cast<short>(promoted)
                                       : promoted;
                }
                // Each branch has widened its value to long long, so one length fits them all.
                AppendPrinted(out, PrintfFormat(directive, "lld"), value);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                unsigned long long value = 0;
                if (l == "ll") {
                    value = va_arg(args, unsigned long long);
                } else if (l == "l") {
                    value = va_arg(args, unsigned long);
                } else if (l == "z") {
                    value = va_arg(args, size_t);
                } else if (l == "j") {
                    value = va_arg(args, std::uintmax_t);
                } else if (l == "t") {
                    value = static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t));
                } else {
                    const unsigned promoted = va_arg(args, unsigned);
                    value = l == "hh"  ? static_cast<unsigned char>(promoted)
                            : l == "h" ? static_cast<unsigned short>(promoted)
                                       : promoted;
                }
                const char conversion[] = {'l', 'l', c, '\0'};
                AppendPrinted(out, PrintfFormat(directive, conversion), value);
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G': {
                // A long double is printed with the precision of a double; the length l changes
                // nothing here.
                const double value =
                    l == "L" ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
                const char conversion[] = {c, '\0'};
                AppendPrinted(out, PrintfFormat(directive, conversion), value);
                break;
            }
            case 'c': {
                const auto unit = static_cast<WCHAR>(va_arg(args, int));
                AppendPadded(out, directive, WideView(&unit, 1));
                break;
            }
            case 's': {
                const WCHAR* text = va_arg(args, const WCHAR*);
                // The text needs its terminator even when a precision is given, because it is
                // measured whole before it is cut.
                WideView view = text ? WideView(text) : WideView(TEXT("(null)"));
                if (directive.hasPrecision && static_cast<size_t>(directive.precision) < view.size()) {
                    view = view.substr(0, static_cast<size_t>(directive.precision));
                }
                AppendPadded(out, directive, view);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

}  // namespace obsapi
