#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace obsapi {

namespace {

constexpr int MaxField = 4096;

struct Spec {
    std::string flags;
    bool widthStar = false;
    int width = -1;
    bool hasPrecision = false;
    bool precisionStar = false;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

bool Known(const Spec& spec)
{
    const std::string& l = spec.length;
    switch (spec.conversion) {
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

// Reads the conversion spec after a '%' at format[i]; i ends past it.
Spec ReadSpec(const WCHAR* format, size_t& i)
{
    Spec spec;
    auto readNumber = [&]() {
        long value = 0;
        while (format[i] >= TEXT('0') && format[i] <= TEXT('9')) {
            if (value <= MaxField) value = value * 10 + (format[i] - TEXT('0'));
            ++i;
        }
        return static_cast<int>(value > MaxField ? MaxField : value);
    };
    while (format[i] == TEXT('-') || format[i] == TEXT('+') || format[i] == TEXT(' ') ||
           format[i] == TEXT('#') || format[i] == TEXT('0')) {
        spec.flags += static_cast<char>(format[i++]);
    }
    if (format[i] == TEXT('*')) {
        spec.widthStar = true;
        ++i;
    } else if (format[i] >= TEXT('0') && format[i] <= TEXT('9')) {
        spec.width = readNumber();
    }
    if (format[i] == TEXT('.')) {
        spec.hasPrecision = true;
        ++i;
        if (format[i] == TEXT('*')) {
            spec.precisionStar = true;
            ++i;
        } else {
            spec.precision = readNumber();
        }
    }
    while (format[i] == TEXT('h') || format[i] == TEXT('l') || format[i] == TEXT('z') ||
           format[i] == TEXT('j') || format[i] == TEXT('t') || format[i] == TEXT('L')) {
        spec.length += static_cast<char>(format[i++]);
        if (spec.length.size() > 2) break;
    }
    const WCHAR c = format[i];
    if (c != 0) {
        spec.conversion = c < 0x80 ? static_cast<char>(c) : '?';
        ++i;
    }
    return spec;
}

std::string PrintfSpec(const Spec& spec, const char* lengthAndConversion)
{
    std::string out = "%" + spec.flags;
    if (spec.width >= 0) out += std::to_string(spec.width);
    if (spec.hasPrecision) out += "." + std::to_string(spec.precision < 0 ? 0 : spec.precision);
    return out + lengthAndConversion;
}

template <typename Value>
void AppendPrinted(WideString& out, const std::string& printfSpec, Value value)
{
    const int needed = std::snprintf(nullptr, 0, printfSpec.c_str(), value);
    if (needed <= 0) return;
    std::string printed(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(printed.data(), printed.size(), printfSpec.c_str(), value);
    printed.resize(static_cast<size_t>(needed));
    out.append(printed.begin(), printed.end());
}

void AppendPadded(WideString& out, const Spec& spec, WideView text)
{
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const size_t padding = width > text.size() ? width - text.size() : 0;
    const bool left = spec.flags.find('-') != std::string::npos;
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
        const size_t start = i++;
        Spec spec = ReadSpec(format, i);
        if (!Known(spec)) {
            out.append(format + start, format + i);
            continue;
        }
        if (spec.conversion == '%') {
            out += TEXT('%');
            continue;
        }
        if (spec.widthStar) {
            const int width = va_arg(args, int);
            if (width < 0) spec.flags += '-';
            const long long magnitude = width < 0 ? -static_cast<long long>(width) : width;
            spec.width = static_cast<int>(magnitude > MaxField ? MaxField : magnitude);
        }
        if (spec.precisionStar) {
            const int precision = va_arg(args, int);
            spec.hasPrecision = precision >= 0;
            spec.precision = precision > MaxField ? MaxField : precision;
        }
        const std::string& l = spec.length;
        const char c = spec.conversion;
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
                    const int promoted = va_arg(args, int);
                    value = l == "hh"  ? static_cast<signed char>(promoted)
                            : l == "h" ? static_cast<short>(promoted)
                                       : promoted;
                }
                AppendPrinted(out, PrintfSpec(spec, "lld"), value);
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
                AppendPrinted(out, PrintfSpec(spec, conversion), value);
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G': {
                const double value =
                    l == "L" ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
                const char conversion[] = {c, '\0'};
                AppendPrinted(out, PrintfSpec(spec, conversion), value);
                break;
            }
            case 'c': {
                const auto unit = static_cast<WCHAR>(va_arg(args, int));
                AppendPadded(out, spec, WideView(&unit, 1));
                break;
            }
            case 's': {
                const WCHAR* text = va_arg(args, const WCHAR*);
                WideView view = text ? WideView(text) : WideView(TEXT("(null)"));
                if (spec.hasPrecision && static_cast<size_t>(spec.precision) < view.size()) {
                    view = view.substr(0, static_cast<size_t>(spec.precision));
                }
                AppendPadded(out, spec, view);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

}  // namespace obsapi
