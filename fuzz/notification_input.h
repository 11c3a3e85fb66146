// What the two notification fuzzers share: the codes they try, a reader
// that turns the fuzzer's bytes into numbers, and the comparison of a shown
// text with the text the protocol defines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "bridge/notification_code.h"
#include "host/obsapi.h"

namespace fuzz {

inline constexpr ULONG_PTR kNotificationCodes[] = {
    ShowText,
    SetIntSetting,
    SetStringSetting,
    SetColorSetting,
    LogText,
    0,
    2,
    100,
    104,
    199,
    201,
    // Low 32 bits of a known code, upper bits set: not that code.
    static_cast<ULONG_PTR>(0x100000001ull),
    static_cast<ULONG_PTR>(0xFFFFFFFF00000065ull),
    ~ULONG_PTR{0},
};

struct Reader {
    const std::uint8_t* data;
    size_t size;
    std::uint8_t Byte()
    {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    // Little endian, missing bytes as 0.
    std::uint64_t Number(int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{Byte()} << (8 * i);
        return value;
    }
};

inline bool SameText(const String& string, const std::u16string& expected)
{
    if (expected.empty()) return string.IsEmpty();
    return !string.IsEmpty() && string.length == expected.size() &&
           std::memcmp(string.text, expected.data(), expected.size() * sizeof(WCHAR)) == 0;
}

}  // namespace fuzz
