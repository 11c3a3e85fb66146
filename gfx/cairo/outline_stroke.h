// The round-join outline and the even-odd fill of glyph paths, drawn from
// coverage masks of the flattened outlines (outline_raster.h) at a fraction of
// the cost of Cairo's stroker and rasterizer; and the stroker itself.
#pragma once

#include <cairo.h>

#include <functional>

#include "gfx/cairo/outline_raster.h"

namespace gfx::cairo {

// Strokes the current path of `cr` with Cairo's stroker: those joins, butt
// caps, the line `width` wide in user units. The path is used up.
void StrokeExactly(cairo_t* cr, double width, cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND);

// Draws, in the current source, operator and clip of `cr`, what StrokeExactly
// draws for the contours: the band within width / 2 of them. False, with
// nothing drawn, when it can't: the context is transformed or not drawing into
// an image, a subpath is open (its butt caps would differ), or there is no
// memory for the mask.
bool StrokeByDistance(cairo_t* cr, const Contours& contours, double width);

// Draws, likewise, the fill of the contours (open subpaths filled as closed)
// by the context's fill rule; false as above. The rules differ only where
// outlines of one direction overlap: there Cairo fills the path that
// `appendPath` appends to the context, clipped to the rows concerned.
bool FillByCoverage(cairo_t* cr, const Contours& contours, const std::function<void()>& appendPath);

}  // namespace gfx::cairo
