// Arbitrary WM_COPYDATA notifications through the real notification window:
// any code, any byte count, any payload bytes (no NUL, invalid GBK, up to
// 1 MB), with and without a settings element. The payload lies in a heap
// block of exactly cbData bytes, so a read beyond it is an ASan report.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "fuzz/notification_input.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"

namespace {

using fuzz::kNotificationCodes;
using fuzz::Reader;
using fuzz::SameText;

void Check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "notification invariant violated: %s\n", what);
    std::abort();
}

HWND Window()
{
    // Made once, on the fuzzing thread, with no runtime host: no "init:".
    static HWND window = [] {
        CreateNotifyWindow();
        return NotifyWindow;
    }();
    return window;
}

constexpr size_t kMaxPayload = size_t{1} << 20;

// The text the protocol defines: the bytes up to the first NUL, never beyond
// cbData, converted from the ANSI code page.
std::u16string ExpectedText(const char* bytes, DWORD size)
{
    if (bytes == nullptr || size == 0) return {};
    // Counted in size_t: a DWORD count never turns negative here.
    const std::string_view whole(bytes, size);
    const std::size_t length = std::min(whole.find('\0'), whole.size());
    if (length == 0) return {};
    Check(length <= kMaxPayload, "the payloads stay within what one conversion takes");
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), nullptr, 0);
    std::u16string text(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), text.data(), units);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    HWND window = Window();
    Check(window != nullptr, "the window exists");

    // The input: a flag byte (bit 0: a settings element; bits 1-2: the byte
    // count exact, shorter, zero, or given with no bytes; 0x08 in the top five
    // bits: the payload repeats, up to 1 MB, rarely so as to keep runs fast), a code byte (an
    // index into kNotificationCodes, or any larger value and then eight bytes of code),
    // four bytes of the shorter count, two of repeats, then the payload
    // fragment.
    Reader in{data, size};
    const std::uint8_t flags = in.Byte();
    const bool withElement = (flags & 1) != 0;
    const int mode = (flags >> 1) & 3;
    const std::uint8_t codeIndex = in.Byte();
    const ULONG_PTR code = codeIndex < std::size(kNotificationCodes) ? kNotificationCodes[codeIndex]
                                                                     : static_cast<ULONG_PTR>(in.Number(8));
    const auto shorter = static_cast<std::uint32_t>(in.Number(4));
    const size_t repeats = 1 + static_cast<size_t>(in.Number(2));
    const size_t repeat = (flags & 0xF8) == 0x08 ? repeats : 1;
    const std::string fragment(reinterpret_cast<const char*>(in.data), in.size);

    std::string payload;
    for (size_t i = 0; i < repeat && payload.size() + fragment.size() <= kMaxPayload; ++i)
        payload += fragment;
    DWORD cbData = static_cast<DWORD>(payload.size());
    if (mode == 1) cbData = shorter % (cbData + 1);
    if (mode == 2) cbData = 0;
    // Exactly cbData bytes on the heap: nothing may be read beyond them.
    std::vector<char> block(payload.begin(), payload.begin() + (mode == 3 ? 0 : cbData));
    char* bytes = mode == 3 ? nullptr : block.data();
    if (mode == 3) cbData = shorter;  // a count with no bytes: an empty text
    const std::u16string expected = ExpectedText(bytes, cbData);

    XConfig config;
    XElement* element = config.GetRootElement()->CreateElement(TEXT("data"));
    const std::uint64_t version = [&] {
        STATE_LOCK();
        SettingsElement = withElement ? element : nullptr;
        SettingsChanged = false;
        TextChanged = false;
        CurrentText = TEXT("before");
        return TextVersion;
    }();
    ClearCapturedLog();
    const long blocks = HostAllocator().LiveBlocks();

    COPYDATASTRUCT copy = {code, cbData, bytes};
    const LRESULT answer = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));

    Check(answer == 0, "every WM_COPYDATA is answered with 0");
    Check(HostAllocator().LiveBlocks() == blocks, "the text buffer goes back to the host allocator");
    STATE_LOCK();
    const bool isSetting = code == SetIntSetting || code == SetStringSetting || code == SetColorSetting;
    if (code == ShowText) {
        Check(SameText(CurrentText, expected), "the shown text is the payload up to NUL or cbData");
        Check(TextChanged && TextVersion == version + 1, "a text notification flags one change");
    } else {
        Check(SameText(CurrentText, u"before") && !TextChanged && TextVersion == version,
              "only code 1 changes the text");
    }
    Check(SettingsChanged == (isSetting && withElement), "settings codes flag a change only with an element");
    const bool logged = !CapturedLog().empty();
    Check(logged == (code == LogText && withElement), "only code 200 with an element logs");
    if (logged) Check(CapturedLog().back() == expected, "a log line is the text verbatim");
    if (isSetting && withElement) {
        const size_t bar = expected.find(u'|');
        // Key before the first '|', value after it: both non-empty.
        const bool written = bar != std::u16string::npos && bar > 0 && bar + 1 < expected.size();
        const std::u16string key = written ? expected.substr(0, bar) : std::u16string();
        if (written) {
            Check(XElementAccess::HasKey(element, reinterpret_cast<const WCHAR*>(key.c_str())),
                  "a setting with key and value is written");
        }
        if (!written)
            Check(XElementAccess::KeyCount(element) == 0, "a setting without key or value writes nothing");
        if (written && code == SetColorSetting) {
            const int stored = element->GetInt(reinterpret_cast<const WCHAR*>(key.c_str()), 0);
            Check((static_cast<std::uint32_t>(stored) & 0xFF000000u) == 0xFF000000u,
                  "a colour's alpha is 255");
        }
    } else {
        Check(XElementAccess::KeyCount(element) == 0, "nothing but a setting writes the element");
    }
    SettingsElement = nullptr;
    return 0;
}
