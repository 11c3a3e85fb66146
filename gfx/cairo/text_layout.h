// Text laid out in a layout rectangle with a string format, the same way for
// measuring, drawing and outlining.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <pango/pango.h>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_spec.h"
#include "gfx/cairo/handles.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

// A layout on the calling thread's context. The rectangle's zero width or
// height means no limit in that direction; the text starts at its top left.
// InvalidParameter for a negative length other than -1, null text with a
// length, or a rectangle that is not finite. Throws std::bad_alloc.
Status LayOutText(const WCHAR* text, int length, const FontSpec& font, const RectF& rect,
                  const FormatValues& format, GObjectPtr<PangoLayout>* layout);

// The logical box of the laid-out text in pixels: trailing spaces counted,
// one line's height per line, within the rectangle's limits; a zero size for
// no text.
RectF MeasuredBox(PangoLayout* layout, const RectF& rect);

// Whether drawing clips to the rectangle: not when the format lets glyphs
// overhang it or turns clipping off, nor for a rectangle without a limit.
bool ClipsToRect(const FormatValues& format, const RectF& rect);

}  // namespace gfx::cairo
