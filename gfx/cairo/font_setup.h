// A font as the backend lays text out with it: a Pango description with an
// absolute (pixel) em size, plus the decorations Pango draws as attributes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "gfx/cairo/handles.h"

namespace gfx::cairo {

struct FontSetup {
    FontDescriptionPtr description;
    bool underline = false;
    bool strikeout = false;

    FontSetup Copy() const;
    double EmPixels() const;
};

// The installed family that stands for a Windows face name; other names
// unchanged (fontconfig falls back for them).
std::string MapFaceName(std::string_view face);

// The font for a logical-font description: a positive height is the cell
// height (ascent + descent) in pixels, a negative one the em size, 0 a default
// size. Nothing when no font at all can be loaded. Throws std::bad_alloc.
std::optional<FontSetup> ResolveFont(const LOGFONTW& description);

}  // namespace gfx::cairo
