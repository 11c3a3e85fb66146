/*
 * Builds a constant table that ties each settings key to its OBS shape, dialog group and range,
 * and offers lookups and small conversions beside it. Each row points at an entry of
 * settings::kKeys, found at compile time, so a misspelt name or a differing number of rows stops
 * the build. Nothing here changes after compilation, so the functions need no lock and no order of
 * calls. The returned spans and entry pointers refer to static storage, which callers must not
 * free.
 */
#include "obs-studio/settings_rules.h"

#include <cmath>

namespace obs_rules {
namespace {

constexpr bool SameName(const WCHAR* a, const WCHAR* b)
{
    // The loop ends at a's NUL or at the first difference, so a shorter b is never read past its
    // own NUL.
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The table's entry of that name; a name it lacks does not compile.
consteval const settings::Key* Named(const WCHAR* name)
{
    for (const settings::Key& key : settings::kKeys) {
        if (SameName(key.name, name)) return &key;
    }
    // A throw reached during constant evaluation is a compile error, which is how a wrong name is
    // caught.
    throw "no such key";
}

// clang-format off
constexpr ObsKey kObsKeys[] = {
    {Named(TEXT("font")), Shape::Text, Group::Font},
    {Named(TEXT("fontSize")), Shape::Number, Group::Font, 1, 1000},
    {Named(TEXT("bold")), Shape::Switch, Group::Font},
    {Named(TEXT("italic")), Shape::Switch, Group::Font},
    {Named(TEXT("underline")), Shape::Switch, Group::Font},
    {Named(TEXT("color")), Shape::Colour,   Group::Display},
    {Named(TEXT("textOpacity")), Shape::Number,   Group::Display, 0, 100},
    {Named(TEXT("backgroundColor")), Shape::Colour,   Group::Display},
    {Named(TEXT("backgroundOpacity")), Shape::Number,   Group::Display, 0, 100},
    {Named(TEXT("outline")), Shape::Switch,   Group::Outline},
    {Named(TEXT("outlineSize")), Shape::Number,   Group::Outline, 1, 40},
    {Named(TEXT("outlineColor")), Shape::Colour,   Group::Outline},
    {Named(TEXT("outlineOpacity")), Shape::Number,   Group::Outline, 0, 100},
    {Named(TEXT("room_id")), Shape::Text,     Group::Requests},
    {Named(TEXT("order_price")), Shape::Number,   Group::Requests, 0, 1000000},
    {Named(TEXT("use_free_list")), Shape::Switch,   Group::Requests},
    {Named(TEXT("free_list")), Shape::LongText, Group::Requests},
    {Named(TEXT("free_cut")), Shape::Switch,   Group::Requests},
    {Named(TEXT("free_play_mode")), Shape::Switch,   Group::Requests},
    {Named(TEXT("limit_mode")), Shape::Number,   Group::Requests, 0, 100},
    {Named(TEXT("cold_mode")), Shape::Choice,   Group::Requests},
    {Named(TEXT("cold_second")), Shape::Number,   Group::Requests, 0, 86400},
    {Named(TEXT("is_music_length")), Shape::Switch,   Group::Requests},
    {Named(TEXT("music_length")), Shape::Number,   Group::Requests, 0, 600},
    {Named(TEXT("playing_info")), Shape::Switch,   Group::Line},
    {Named(TEXT("lyrics")), Shape::Switch,   Group::Line},
    {Named(TEXT("next_info")), Shape::Switch,   Group::Line},
    {Named(TEXT("order_info")), Shape::Switch,   Group::Line},
    {Named(TEXT("host_method")), Shape::Text,     Group::Commands},
    {Named(TEXT("user_method")), Shape::Text,     Group::Commands},
    {Named(TEXT("baseSizeCX")), Shape::Real,     Group::None},
    {Named(TEXT("baseSizeCY")), Shape::Real,     Group::None},
    {Named(TEXT("view")), Shape::View, Group::Display},
};
// clang-format on

static_assert(std::size(kObsKeys) == std::size(settings::kKeys), "every key has its shape in OBS");

constexpr const char* kViewNames[] = {"line", "nowplaying", "next", "lyrics", "feedback"};

}  // namespace

std::span<const char* const> ViewNames()
{
    return kViewNames;
}

std::span<const ObsKey> ObsKeys()
{
    return kObsKeys;
}

const ObsKey* FindObsKey(const WCHAR* name)
{
    // Null is a plain miss; SameName would dereference it.
    if (name == nullptr) return nullptr;
    for (const ObsKey& entry : kObsKeys) {
        if (SameName(entry.key->name, name)) return &entry;
    }
    return nullptr;
}

std::uint32_t SwapRedBlue(std::uint32_t colour)
{
    // For example 0x80112233 keeps 0x80002200, then gains 0x11 and 0x330000, giving 0x80332211.
    return (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

DialogValue DialogDefault(const settings::Key& key)
{
    // Matched by address, so pass the key object itself: a copy of it would miss this branch.
    if (&key == &settings::kView) return {true, 0, settings::kClassicViewName};
    const settings::Default& chosen = key.loadSettings.read ? key.loadSettings : key.sendSettings;
    // The empty result has present false, so callers must test that before using number or text.
    if (!chosen.read || key.field == 0) return {};
    if (key.messageType == settings::ValueType::String) return {true, 0, chosen.stringValue};
    // A render that reads the key as a float (outlineSize) has its default there.
    const long long number =
        chosen.floatValue != 0.0f ? static_cast<long long>(chosen.floatValue) : chosen.intValue;
    // A float default loses its fraction, 2.5 giving 2, and one of exactly 0 falls back to
    // intValue.
    return {true, number, nullptr};
}

int FontFlags(FontStyle style)
{
    // Bold with underline gives 1 | 4 = 5.
    return (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0);
}

FontStyle StyleFromFlags(int flags)
{
    // Bits above the lowest three are dropped: 13 reads as bold and underline, as 5 does.
    return {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
}

std::uint32_t PixelSide(float side)
{
    // Must precede the cast, since converting NaN or an out-of-range float to an integer is
    // undefined. Exactly 32768 still passes.
    if (!std::isfinite(side) || side <= 0.0f || side > 32768.0f) return 0;
    // Rounding up keeps a partly covered pixel: 300.2 gives 301.
    return static_cast<std::uint32_t>(std::ceil(side));
}

}  // namespace obs_rules
