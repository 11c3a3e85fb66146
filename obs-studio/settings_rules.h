// How the source's settings look in OBS Studio: the shape of each key in the
// source's obs_data and in the properties dialog, the defaults the dialog
// shows, and the colour byte order. No libobs here.
#pragma once

#include <cstdint>
#include <span>

#include "settings/settings_keys.h"

namespace obs_rules {

// How a key is stored in OBS's settings and edited in the dialog.
enum class Shape {
    Text,      // a string; a line of text
    LongText,  // a string; several lines
    Number,    // an integer
    Switch,    // a boolean in OBS, 0 or 1 for the plug-in
    Colour,    // an integer in OBS's byte order 0xAABBGGRR
    Choice,    // an integer out of a list
    Real,      // a double; the base size, not in the dialog
    View,      // a string out of the list of views
};

// Where the dialog shows the key. Font: inside the font property (face,
// size, styles); None: not in the dialog.
enum class Group { Font, Display, Outline, Requests, Line, Commands, None };

struct ObsKey {
    const settings::Key* key;
    Shape shape;
    Group group;
    int minimum = 0;  // Number: the range of the dialog's field
    int maximum = 0;
};

// Every key of the settings table, in the order of the dialog.
std::span<const ObsKey> ObsKeys();
// The entry for that key name (UTF-16), or null.
const ObsKey* FindObsKey(const WCHAR* name);

// The views a source can show, in the dialog's order: the classic line
// (settings::kClassicViewName) first, then the component's views.
std::span<const char* const> ViewNames();

// 0xAARRGGBB (the plug-in's) and 0xAABBGGRR (OBS's) into each other: red
// and blue change places, green and alpha stay.
std::uint32_t SwapRedBlue(std::uint32_t colour);

// The value a source has before anyone sets it: the render's default where
// the render reads the key, the settings message's otherwise, so that what
// the dialog shows is what is drawn. Absent for the base size.
struct DialogValue {
    bool present = false;
    long long number = 0;
    const WCHAR* text = nullptr;
};
DialogValue DialogDefault(const settings::Key& key);

// The font property's style flags (OBS_FONT_BOLD 1, OBS_FONT_ITALIC 2,
// OBS_FONT_UNDERLINE 4) from the three switches, and back.
struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontStyle&) const = default;
};
int FontFlags(FontStyle style);
FontStyle StyleFromFlags(int flags);

// A base side as OBS's integer width or height: rounded up, 0 for a side
// that can't be drawn (not finite, not positive, beyond 8192 * 4).
std::uint32_t PixelSide(float side);

}  // namespace obs_rules
