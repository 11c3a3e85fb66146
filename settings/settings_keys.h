// The keys of a source's "data" settings element, with each reader's default.
//
// The readers do not agree on every default (the drawing font is 宋体 at 40
// while the measurement uses Arial at 48; the component is told an outline
// colour of 0xFF808080 while the render takes 0xFF000000). Every reader takes
// its default from this one table, so the differences stand side by side.
#pragma once

#include <windows.h>

#include <cstdint>

namespace settings {

enum class ValueType { Int, Float, String };

// One reader's default: absent when that reader does not read the key.
struct Default {
    bool read = false;
    int intValue = 0;
    float floatValue = 0.0f;
    const WCHAR* stringValue = nullptr;
};

constexpr Default None()
{
    return {};
}
constexpr Default Int(std::int64_t v)
{
    return {true, static_cast<int>(static_cast<std::uint32_t>(v)), 0.0f, nullptr};
}
constexpr Default Float(float v)
{
    return {true, 0, v, nullptr};
}
constexpr Default Text(const WCHAR* v)
{
    return {true, 0, 0.0f, v};
}

struct Key {
    int field;  // position in the settings message, 1 to 30; 0: not in it
    const WCHAR* name;
    ValueType messageType;    // how SendSettings reads it
    Default sendSettings;     // SendSettings / FormatSettingsMessage
    Default loadSettings;     // MirovanMusicImage::LoadSettings
    Default measureBaseSize;  // MeasureBaseSize
};

// clang-format off
inline constexpr Key kKeys[] = {
//   no. key                          type               SendSettings          LoadSettings          MeasureBaseSize
    { 1, TEXT("room_id"),            ValueType::String, Text(TEXT("")),       None(),               None()},
    { 2, TEXT("font"),               ValueType::String, Text(TEXT("宋体")),   Text(TEXT("宋体")),   Text(TEXT("Arial"))},
    { 3, TEXT("color"),              ValueType::Int,    Int(0xFFFF9000),      Int(0xFFFF9000),      None()},
    { 4, TEXT("fontSize"),           ValueType::Int,    Int(40),              Int(40),              Int(48)},
    { 5, TEXT("textOpacity"),        ValueType::Int,    Int(100),             Int(100),             None()},
    { 6, TEXT("backgroundColor"),    ValueType::Int,    Int(0xFF000000),      Int(0xFF000000),      None()},
    { 7, TEXT("backgroundOpacity"),  ValueType::Int,    Int(0),               Int(0),               None()},
    { 8, TEXT("bold"),               ValueType::Int,    Int(0),               Int(0),               Int(0)},
    { 9, TEXT("italic"),             ValueType::Int,    Int(0),               Int(0),               Int(0)},
    {10, TEXT("underline"),          ValueType::Int,    Int(0),               Int(0),               None()},
    {11, TEXT("use_free_list"),      ValueType::Int,    Int(1),               None(),               None()},
    {12, TEXT("free_cut"),           ValueType::Int,    Int(1),               None(),               None()},
    {13, TEXT("free_play_mode"),     ValueType::Int,    Int(1),               None(),               None()},
    {14, TEXT("limit_mode"),         ValueType::Int,    Int(1),               None(),               None()},
    {15, TEXT("cold_mode"),          ValueType::Int,    Int(1),               None(),               None()},
    {16, TEXT("order_price"),        ValueType::Int,    Int(1),               None(),               None()},
    {17, TEXT("cold_second"),        ValueType::Int,    Int(60),              None(),               None()},
    {18, TEXT("playing_info"),       ValueType::Int,    Int(1),               None(),               None()},
    {19, TEXT("lyrics"),             ValueType::Int,    Int(1),               None(),               None()},
    {20, TEXT("next_info"),          ValueType::Int,    Int(1),               None(),               None()},
    {21, TEXT("order_info"),         ValueType::Int,    Int(1),               None(),               None()},
    {22, TEXT("host_method"),        ValueType::String, Text(TEXT("@@@")),    None(),               None()},
    {23, TEXT("user_method"),        ValueType::String, Text(TEXT("@@@")),    None(),               None()},
    {24, TEXT("free_list"),          ValueType::String, Text(TEXT("")),       None(),               None()},
    {25, TEXT("is_music_length"),    ValueType::Int,    Int(1),               None(),               None()},
    {26, TEXT("music_length"),       ValueType::Int,    Int(6),               None(),               None()},
    {27, TEXT("outline"),            ValueType::Int,    Int(0),               Int(0),               None()},
    {28, TEXT("outlineOpacity"),     ValueType::Int,    Int(100),             Int(100),             None()},
    {29, TEXT("outlineColor"),       ValueType::Int,    Int(0xFF808080),      Int(0xFF000000),      None()},
    // One stored value: an integer for the message, a float for the render.
    {30, TEXT("outlineSize"),        ValueType::Int,    Int(2),               Float(2.0f),          None()},
    // The base size: written by MeasureBaseSize, read back by the
    // configuration callback with 0.0 (see kConfigureBaseSizeDefault).
    { 0, TEXT("baseSizeCX"),         ValueType::Float,  None(),               Float(32.0f),         None()},
    { 0, TEXT("baseSizeCY"),         ValueType::Float,  None(),               Float(32.0f),         None()},
    // The view the source shows: empty (or kClassicViewName) for the classic
    // line, CurrentText; otherwise the text of that view (ShowViewText).
    { 0, TEXT("view"),               ValueType::String, None(),               Text(TEXT("")),       Text(TEXT(""))},
};
// clang-format on

inline constexpr int kMessageFieldCount = 30;

// ConfigureTextSource reads the base size back with this default.
inline constexpr float kConfigureBaseSizeDefault = 0.0f;

// Named entries, for the readers.
inline constexpr const Key& kRoomId = kKeys[0];
inline constexpr const Key& kFont = kKeys[1];
inline constexpr const Key& kColor = kKeys[2];
inline constexpr const Key& kFontSize = kKeys[3];
inline constexpr const Key& kTextOpacity = kKeys[4];
inline constexpr const Key& kBackgroundColor = kKeys[5];
inline constexpr const Key& kBackgroundOpacity = kKeys[6];
inline constexpr const Key& kBold = kKeys[7];
inline constexpr const Key& kItalic = kKeys[8];
inline constexpr const Key& kUnderline = kKeys[9];
inline constexpr const Key& kOutline = kKeys[26];
inline constexpr const Key& kOutlineOpacity = kKeys[27];
inline constexpr const Key& kOutlineColor = kKeys[28];
inline constexpr const Key& kOutlineSize = kKeys[29];
inline constexpr const Key& kBaseSizeCX = kKeys[30];
inline constexpr const Key& kBaseSizeCY = kKeys[31];
inline constexpr const Key& kView = kKeys[32];

// A stored `view` of this name is the classic line too: the component's form
// writes only non-empty values, so it needs a name to choose the line with.
inline constexpr const WCHAR* kClassicViewName = TEXT("line");

// True when a stored `view` (null when absent) means the classic line.
inline bool IsClassicView(const WCHAR* view)
{
    if (view == nullptr || view[0] == 0) return true;
    const WCHAR* name = kClassicViewName;
    while (*view != 0 && *view == *name) ++view, ++name;
    return *view == 0 && *name == 0;
}

}  // namespace settings
