// Room in a text's measured box for the ink that reaches beyond it: italic
// overhang, descenders below the line, an underline. GDI+'s typographic box
// is the glyphs' advances and the lines' heights, and the texture sized from
// it (truncated to whole pixels, grown by the outline) cut such ink and the
// outline around it. The room is what the ink needs, reckoned from the
// outlines' bounds and a pixel more for drawn glyphs (whose images may reach a
// pixel past the outlines): to the left and above where that ink reaches
// the box's edge pixel or beyond, to the right and below where it reaches the
// pixel that truncating the box to whole pixels leaves out; each up to the
// first whole pixel past it, and one more. Text whose ink stays within gets
// none.
#pragma once

#include "gfx/drawing_port.h"
#include "gfx/gdiplus/gdiplus_handles.h"

namespace gfx::gdiplus {

struct InkRoom {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool None() const { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }
};

// The room for the text laid out in `layout` with the font and format, whose
// logical box GDI+ measured as `logical`: its ink is the bounds of its
// outlines laid out the same way. None when the ink can't be had.
InkRoom RoomForInk(const WCHAR* text, int length, Gdiplus::GpFont* font, const Gdiplus::RectF& layout,
                   Gdiplus::GpStringFormat* format, const Gdiplus::RectF& logical);

// The box grown by the room, kept within the layout rectangle's limits.
Gdiplus::RectF WithRoom(const Gdiplus::RectF& box, const InkRoom& room, const Gdiplus::RectF& layout);

// The rectangle to lay the text out in, within `layout` (a box measured with
// room): `layout` less the room the text's ink needs there. Measures on
// `graphics`, or on a measuring surface of its own when that is null.
Gdiplus::RectF InnerRect(Gdiplus::GpGraphics* graphics, const WCHAR* text, int length, Gdiplus::GpFont* font,
                         const Gdiplus::RectF& layout, Gdiplus::GpStringFormat* format);

}  // namespace gfx::gdiplus
