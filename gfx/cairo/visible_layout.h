// Text laid out paragraph by paragraph, only as far as it can show: no
// texture is larger than 8192 x 8192 pixels, so a paragraph that starts below
// that (with a margin for ink that rises above its line) is not laid out, and
// a paragraph longer than that is laid out only until it reaches past it.
// Up to that horizon the lines, runs and positions are those of the whole
// text laid out at once (LayOutText); what lies beyond it is left out.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <pango/pango.h>

#include <memory>
#include <string>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/handles.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

struct VisibleLayout {
    // The text laid out: the whole text, or as much of it as reaches past
    // the horizon.
    std::string shown;
    GObjectPtr<PangoLayout> layout;  // LayOutText's layout of `shown`
    bool cut = false;                // `shown` leaves something out
};

// The text (`size` units of UTF-16, no NUL among them) laid out in `rect`
// with the font and format, as LayOutText lays it out, up to the horizon
// (see above): how far that is, is found paragraph by paragraph. `whole`, when
// given, is the text as TextUtf8 gives it. The layout is on the calling
// thread's context. Throws std::bad_alloc.
Status LayOutVisible(const WCHAR* text, std::size_t size, const std::string* whole, const FontSetup& font,
                     const RectF& rect, const FormatValues& format, VisibleLayout* out);

// What of the text can show in `rect`, found paragraph by paragraph (as Pango
// lays a text out: each paragraph on its own, one below the other): the
// paragraphs that start above the horizon, each as far as it reaches past
// it, with their delimiters, in UTF-8 as TextUtf8 gives it. `cut` tells
// whether anything was left out. Throws std::bad_alloc.
std::string ShownText(const WCHAR* text, std::size_t size, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, bool* cut);

}  // namespace gfx::cairo
