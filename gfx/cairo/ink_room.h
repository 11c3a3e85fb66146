// Room in a text's box for the ink that reaches beyond its logical box: the
// overhang of italic glyphs, descenders below the line, an underline. GDI+
// pads a measured box (by a sixth of an em on each side) for such overhang;
// here the room is what the ink needs. The texture is the box truncated to
// whole pixels, grown by the outline, so to the right and below ink in the
// pixel that the truncation leaves out gets room too: up to the first whole
// pixel past the ink, and one more (for an outline of a fractional width).
// Text whose ink stays within gets none: its box and pixels stay as they were.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <pango/pango.h>

#include <memory>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/visible_layout.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

struct InkRoom {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool None() const { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }
};

// The room the layout's ink needs beyond its logical box.
InkRoom RoomForInk(PangoLayout* layout);

// The box MeasuredBox gives, grown by the room (and then kept within the
// rectangle's limits).
RectF MeasuredBoxWithRoom(PangoLayout* layout, const RectF& rect);

// The layout to draw or outline in `rect` (a box measured with room): the
// text laid out in the rectangle less the room its ink needs, and that inner
// rectangle, whose top left is where the text starts. Same results as
// LayOutTextKept.
Status LayOutWithRoom(const WCHAR* text, int length, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, std::shared_ptr<const VisibleLayout>* layout, RectF* inner);

}  // namespace gfx::cairo
