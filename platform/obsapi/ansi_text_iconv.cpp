// Linux fallback while the Win32 subset library is not part of the build: the
// ANSI code page is taken as GBK (code page 936), converted with iconv.
#include "platform/obsapi/ansi_text.h"

#include <iconv.h>

#include <cstring>

namespace obsapi {

namespace {

class IconvHandle {
public:
    IconvHandle() : handle(iconv_open("UTF-16LE", "CP936")) {}
    ~IconvHandle()
    {
        if (valid()) iconv_close(handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle; }

private:
    iconv_t handle;
};

}  // namespace

std::u16string AnsiToUtf16(const char* text)
{
    if (text == nullptr || text[0] == '\0') return {};
    IconvHandle converter;
    size_t inLeft = std::strlen(text);
    std::u16string out(inLeft + 1, u'\0');
    if (!converter.valid()) return {};
    char* in = const_cast<char*>(text);
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    while (inLeft > 0) {
        if (iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
        if (outLeft < sizeof(char16_t)) break;
        // An invalid byte becomes U+FFFD and conversion goes on after it.
        const char16_t replacement = u'\uFFFD';
        std::memcpy(outPtr, &replacement, sizeof replacement);
        outPtr += sizeof replacement, outLeft -= sizeof replacement;
        ++in, --inLeft;
    }
    out.resize(out.size() - outLeft / sizeof(char16_t));
    return out;
}

}  // namespace obsapi
