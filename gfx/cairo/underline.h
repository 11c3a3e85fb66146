// An underlined line drawn with one underline: Pango underlines each run at
// its own font's position and thickness, so a run of emoji (or of another
// script's font) in an underlined line got a segment of its own, lower or
// thicker. Here the glyphs are drawn run by run, without decorations, and
// each line gets one underline at the position and thickness of the font the
// text asked for, across the line's logical width. The layout itself (and so
// every measurement) stays as Pango made it.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <cairo.h>
#include <pango/pango.h>

#include "gfx/cairo/font_setup.h"

namespace gfx::cairo {

// Whether the layout's text is drawn that way: underlined and not struck out
// (a strikeout is left to Pango, underline and all).
bool DrawsOneUnderline(const FontSetup& font);

// The layout's glyphs at (x, y), run by run and without decorations: shown
// with the current source, or, with `outlines`, appended to the current path.
void GlyphsRunByRun(cairo_t* cr, PangoLayout* layout, double x, double y, bool outlines);

// Appends to the current path one rectangle a line of the layout at (x, y):
// its underline.
void AppendUnderlines(cairo_t* cr, PangoLayout* layout, const FontSetup& font, double x, double y);

}  // namespace gfx::cairo
