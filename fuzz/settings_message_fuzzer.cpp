// The settings message alone: an arbitrary "data" element (any keys, any
// value kinds, texts up to 512 units) through FormatSettingsMessage, checked
// field by field against what was stored and the message's own defaults.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/settings_entries.h"
#include "platform/obsapi/xconfig.h"
#include "settings/settings_message.h"
#include "tests/support/text.h"

namespace {

using fuzz::Check;

// Texts repeat up to 512 units: the message copies them verbatim whatever their
// length (settings_fuzzer reaches 1 MB through the renderer).
constexpr size_t kMaxText = 512;

// The 30 fields in their order, each with the value the message gives when
// the key is absent.
struct Field {
    const char16_t* key;
    bool text;
    const char16_t* textDefault;
    std::int64_t intDefault;
};
// clang-format off
constexpr Field kFields[] = {
    {u"room_id", true, u"", 0},           {u"font", true, u"宋体", 0},
    {u"color", false, nullptr, 0xFFFF9000},  {u"fontSize", false, nullptr, 40},
    {u"textOpacity", false, nullptr, 100},   {u"backgroundColor", false, nullptr, 0xFF000000},
    {u"backgroundOpacity", false, nullptr, 0}, {u"bold", false, nullptr, 0},
    {u"italic", false, nullptr, 0},          {u"underline", false, nullptr, 0},
    {u"use_free_list", false, nullptr, 1},   {u"free_cut", false, nullptr, 1},
    {u"free_play_mode", false, nullptr, 1},  {u"limit_mode", false, nullptr, 1},
    {u"cold_mode", false, nullptr, 1},       {u"order_price", false, nullptr, 1},
    {u"cold_second", false, nullptr, 60},    {u"playing_info", false, nullptr, 1},
    {u"lyrics", false, nullptr, 1},          {u"next_info", false, nullptr, 1},
    {u"order_info", false, nullptr, 1},      {u"host_method", true, u"@@@", 0},
    {u"user_method", true, u"@@@", 0},       {u"free_list", true, u"", 0},
    {u"is_music_length", false, nullptr, 1}, {u"music_length", false, nullptr, 6},
    {u"outline", false, nullptr, 0},         {u"outlineOpacity", false, nullptr, 100},
    {u"outlineColor", false, nullptr, 0xFF808080}, {u"outlineSize", false, nullptr, 2},
};
// clang-format on

// What was stored last under a key, as far as the field's value follows from
// it without the element's own conversion rules: an int, a float, or a text.
struct Stored {
    char kind = 0;
    std::int32_t number = 0;
    float real = 0.0f;
    std::u16string text;
};

std::u16string TextOf(const fuzz::Entry& entry)
{
    std::u16string fragment = test::Utf16(entry.value);
    for (size_t at; (at = fragment.find(u"\\n")) != std::u16string::npos;) fragment.replace(at, 2, u"\n");
    fragment = fragment.substr(0, kMaxText);
    // The fragment `repeat` times, within kMaxText, by doubling.
    const size_t times =
        fragment.empty() ? 0 : std::clamp<size_t>(entry.repeat, 1, kMaxText / fragment.size());
    std::u16string text = fragment;
    while (!text.empty() && text.size() * 2 <= times * fragment.size()) text += text;
    text.append(text, 0, times * fragment.size() - text.size());
    // The element keeps texts up to their first NUL.
    return text.substr(0, text.find(u'\0'));
}

// A float as the message's integer: truncated toward zero, saturated to 32
// bits; NaN gives the default.
std::int32_t Truncated(float value, std::int32_t fallback)
{
    if (std::isnan(value)) return fallback;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// A text that is only an optional '-' and decimal digits within 32 bits.
std::optional<std::int32_t> PlainDecimal(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text) {
        if (c != u'-' && (c < u'0' || c > u'9')) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

std::vector<std::u16string_view> Fields(std::u16string_view body)
{
    std::vector<std::u16string_view> fields;
    for (size_t at; (at = body.find(u"{|}")) != std::u16string_view::npos; body.remove_prefix(at + 3))
        fields.push_back(body.substr(0, at));
    fields.push_back(body);
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size)
{
    XConfig config;
    XElement* data = config.GetRootElement()->CreateElement(TEXT("data"));
    // What the 30 fields' keys hold last; other keys go into the element only.
    std::optional<Stored> stored[30];
    for (const fuzz::Entry& entry :
         fuzz::ParseEntries(std::string_view(reinterpret_cast<const char*>(bytes), size))) {
        const std::u16string key = test::Utf16(entry.key);
        const auto* wideKey = reinterpret_cast<const WCHAR*>(key.c_str());
        if (key.find(u'\0') != std::u16string::npos) continue;
        Stored s;
        s.kind = entry.kind;
        switch (entry.kind) {
            case 'i':
                s.number = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(std::strtoll(entry.value.c_str(), nullptr, 0)));
                data->SetInt(wideKey, s.number);
                break;
            case 'f':
                s.real = std::strtof(entry.value.c_str(), nullptr);
                data->SetFloat(wideKey, s.real);
                break;
            case 's':
                s.text = TextOf(entry);
                data->SetString(wideKey, reinterpret_cast<const WCHAR*>(s.text.c_str()));
                break;
            default:
                continue;
        }
        for (size_t i = 0; i < 30; ++i) {
            if (key == kFields[i].key) stored[i] = std::move(s);
        }
    }

    const String message = FormatSettingsMessage(data);
    const std::u16string_view whole(reinterpret_cast<const char16_t*>(message.c_str()), message.length);
    Check(whole.substr(0, 4) == u"Set:", "begins with Set:");
    const std::vector<std::u16string_view> fields = Fields(whole.substr(4));
    // A stored text may hold the separator; then the fields can't be told apart.
    bool separable = true;
    for (size_t i = 0; i < 30; ++i) {
        if (kFields[i].text && stored[i] && stored[i]->text.find(u"{|}") != std::u16string::npos)
            separable = false;
    }
    Check(fields.size() >= 30, "at least 30 fields");
    if (!separable) return 0;
    Check(fields.size() == 30, "exactly 30 fields");
    for (size_t i = 0; i < 30; ++i) {
        const Field& f = kFields[i];
        const std::u16string_view field = fields[i];
        const std::optional<Stored>& it = stored[i];
        if (f.text) {
            if (!it) {
                Check(field == f.textDefault, "an absent text field is its default");
            } else if (it->kind == 's') {
                Check(field == it->text, "a text field is the stored text, verbatim");
            }
            continue;
        }
        // Every integer field is a signed 32-bit decimal the component reads.
        const std::optional<std::int32_t> value = PlainDecimal(field);
        Check(value.has_value() && !field.empty(), "an integer field is a 32-bit decimal");
        const auto fallback = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.intDefault));
        if (!it) {
            Check(*value == fallback, "an absent integer field is its default");
        } else if (it->kind == 'i') {
            Check(*value == it->number, "an integer field is the stored integer");
        } else if (it->kind == 'f') {
            Check(*value == Truncated(it->real, fallback), "a stored float is truncated and saturated");
        } else if (const auto plain = PlainDecimal(it->text); plain && !it->text.empty()) {
            Check(*value == *plain, "a stored decimal text is its number");
        }
    }
    return 0;
}
