// The notification rule in-process, without the window's round trip: any
// code, any byte count (exact, shorter, zero, a count with no bytes, or a
// count of 2^31 or more over a block that holds a NUL), any payload bytes,
// with and without a settings element, straight into HandleNotification.
// The payload lies in a heap block of exactly the bytes that may be read, so
// a read beyond it is an ASan report.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/notification.h"
#include "bridge/notification_code.h"
#include "bridge/payload_text.h"
#include "fuzz/fuzz_check.h"
#include "platform/obsapi/host_services.h"
#include "fuzz/notification_input.h"
#include "plugin/plugin_state.h"

namespace {

using fuzz::kNotificationCodes;
using fuzz::Reader;
using fuzz::SameText;

using fuzz::Check;

// The text the protocol defines, worked out on its own: the bytes that may be
// read (never more than cbData, and never more than the block holds, which
// for a count beyond the block ends in a NUL) up to the first NUL, converted
// from the ANSI code page. Lengths are counted in size_t: no count is cast.
std::u16string ExpectedText(const char* bytes, DWORD cbData, size_t blockSize)
{
    if (bytes == nullptr || cbData == 0) return {};
    std::string_view readable(bytes, cbData < blockSize ? cbData : blockSize);
    readable = readable.substr(0, readable.find('\0'));
    if (readable.empty()) return {};
    const int units =
        MultiByteToWideChar(CP_ACP, 0, readable.data(), static_cast<int>(readable.size()), nullptr, 0);
    std::u16string text(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, readable.data(), static_cast<int>(readable.size()),
                        reinterpret_cast<WCHAR*>(text.data()), units);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The input: a flag byte (bit 0: a settings element; bits 1-3: the byte
    // count exact, shorter, zero, given with no bytes, or 2^31 and more over a
    // block that ends in a NUL), a code byte (an index into kNotificationCodes, or any
    // larger value and then eight bytes of code), four bytes of count, then
    // the payload.
    Reader in{data, size};
    const std::uint8_t flags = in.Byte();
    const bool withElement = (flags & 1) != 0;
    const int mode = (flags >> 1) & 7;
    const std::uint8_t codeIndex = in.Byte();
    const ULONG_PTR code = codeIndex < std::size(kNotificationCodes) ? kNotificationCodes[codeIndex]
                                                                     : static_cast<ULONG_PTR>(in.Number(8));
    const auto count = static_cast<std::uint32_t>(in.Number(4));
    std::vector<char> block(in.data, in.data + in.size);

    auto cbData = static_cast<DWORD>(block.size());
    char* bytes = block.data();
    switch (mode) {
        case 1:  // shorter than the bytes
            cbData = count % (cbData + 1);
            block.resize(cbData);
            break;
        case 2:  // zero
            cbData = 0;
            break;
        case 3:  // a count with no bytes
            cbData = count;
            bytes = nullptr;
            break;
        case 4:  // a count beyond the block, which holds a NUL
        case 5:
            block.push_back('\0');
            cbData = 0x80000000u | count;
            break;
        default:
            break;
    }
    // Exactly the bytes that may be read, nothing beyond.
    block.shrink_to_fit();
    if (bytes != nullptr) bytes = block.data();
    const std::u16string expected = ExpectedText(bytes, cbData, block.size());

    // The length rule and the conversion in pieces, on their own: the length
    // is the readable bytes up to the NUL, and pieces that each end after an
    // ASCII byte convert as the whole does.
    std::string_view readable(bytes != nullptr ? bytes : "",
                              bytes != nullptr && cbData != 0 ? std::min<size_t>(cbData, block.size()) : 0);
    readable = readable.substr(0, readable.find('\0'));
    Check(payload::TextLength(bytes, cbData) == readable.size(),
          "the text's length: up to the NUL, within cbData");
    // Pieces of 1 to 64 bytes for short texts, of 64 to 1087 for longer ones
    // (each piece is a conversion call of its own).
    const size_t pieceLimit = readable.size() <= 256 ? 1 + count % 64 : 64 + count % 1024;
    size_t gap = 0;
    bool asciiWithinLimit = true;
    for (char c : readable) {
        gap = static_cast<unsigned char>(c) < 0x80 ? 0 : gap + 1;
        if (gap >= pieceLimit) asciiWithinLimit = false;
    }
    const size_t counted = payload::ConvertFromAnsi(readable.data(), readable.size(), nullptr, 0, pieceLimit);
    std::u16string pieces(counted, u'\0');
    Check(payload::ConvertFromAnsi(readable.data(), readable.size(), reinterpret_cast<WCHAR*>(pieces.data()),
                                   pieces.size(), pieceLimit) == counted,
          "counting and converting in pieces agree");
    if (asciiWithinLimit) Check(pieces == expected, "pieces that end after ASCII bytes convert as the whole");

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

    const COPYDATASTRUCT copy = {code, cbData, bytes};
    HandleNotification(&copy);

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
    const std::vector<WideString> log = CapturedLog();
    Check(log.empty() == !(code == LogText && withElement), "only code 200 with an element logs");
    if (!log.empty())
        Check(log.back() == WideString(expected.begin(), expected.end()), "a log line is the text verbatim");
    if (isSetting && withElement) {
        const size_t bar = expected.find(u'|');
        // Key before the first '|', value after it: both non-empty.
        const bool written = bar != std::u16string::npos && bar > 0 && bar + 1 < expected.size();
        const std::u16string key = written ? expected.substr(0, bar) : std::u16string();
        const auto* wideKey = reinterpret_cast<const WCHAR*>(key.c_str());
        if (written) {
            Check(XElementAccess::KeyCount(element) == 1 && XElementAccess::HasKey(element, wideKey),
                  "a setting with key and value writes that key");
            if (code == SetStringSetting) {
                const std::u16string value = expected.substr(bar + 1);
                const WCHAR* stored = element->GetString(wideKey);
                Check(stored != nullptr &&
                          std::u16string_view(reinterpret_cast<const char16_t*>(stored)) == value,
                      "a text setting stores the value after the first '|'");
            }
            if (code == SetColorSetting) {
                const int stored = element->GetInt(wideKey, 0);
                Check((static_cast<std::uint32_t>(stored) & 0xFF000000u) == 0xFF000000u,
                      "a colour's alpha is 255");
            }
        } else {
            Check(XElementAccess::KeyCount(element) == 0, "a setting without key or value writes nothing");
        }
    } else {
        Check(XElementAccess::KeyCount(element) == 0, "nothing but a setting writes the element");
    }
    SettingsElement = nullptr;
    return 0;
}
