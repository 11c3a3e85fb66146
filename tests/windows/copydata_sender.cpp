// A separate process that finds a window by its class and sends it one
// WM_COPYDATA, as the managed component does from its own thread.
//
//   copydata_sender <window class | #handle> <code> <payload bytes as hex>
//
// "#" and a decimal number address the window by its handle, as the
// component does with the handle that "init:" announced.
// Exit status: 0 when the message was delivered and answered 0, 2 when the
// window was not found, 3 when it answered non-zero, 1 on bad arguments.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

bool FromHex(const wchar_t* hex, std::string* bytes)
{
    const std::size_t length = std::wcslen(hex);
    if (length % 2 != 0) return false;
    for (std::size_t i = 0; i < length; i += 2) {
        const wchar_t pair[3] = {hex[i], hex[i + 1], 0};
        wchar_t* end = nullptr;
        const unsigned long value = std::wcstoul(pair, &end, 16);
        if (end != pair + 2) return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) return 1;
    std::string payload;
    if (!FromHex(argv[3], &payload)) return 1;
    payload.push_back('\0');

    const HWND window =
        argv[1][0] == L'#'
            ? reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::wcstoll(argv[1] + 1, nullptr, 10)))
            : FindWindowW(argv[1], nullptr);
    if (argv[1][0] == L'#' && !IsWindow(window)) return 2;
    if (window == nullptr) return 2;

    COPYDATASTRUCT data = {};
    data.dwData = std::wcstoul(argv[2], nullptr, 10);
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.data();
    const LRESULT answer = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return answer == 0 ? 0 : 3;
}
