// The conversion through the system's own MultiByteToWideChar (real Windows,
// or the Win32 subset on Linux), so both platforms run the same code.
#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/ansi_text.h"

#include <windows.h>

namespace obsapi {

WideString AnsiToUtf16(const char* text)
{
    if (text == nullptr || text[0] == '\0') return {};
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (needed <= 1) return {};
    WideString out(static_cast<size_t>(needed), TEXT('\0'));
    const int written =
        MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(out.data()), needed);
    if (written <= 0) return {};
    out.resize(static_cast<size_t>(written - 1));
    return out;
}

}  // namespace obsapi
