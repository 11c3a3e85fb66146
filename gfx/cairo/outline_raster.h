// Coverage masks of glyph outlines, made without Cairo's rasterizer: the
// even-odd fill by signed area, and the round-join stroke's band by each
// pixel's distance to the outlines.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gfx::cairo {

struct Segment {
    float ax, ay, bx, by;
};

// A path flattened into line segments, each subpath closed by a segment back
// to its start. `closed` tells whether the path closed every subpath itself.
struct Contours {
    std::vector<Segment> segments;
    bool closed = true;
    // The segments' bounds (empty: left above right), kept by Bound.
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
};

// Sets the bounds of the contours from their segments.
void Bound(Contours& contours);

// Flattens a path (Cairo path data) so that no point of a curve lies farther
// than `tolerance` from its segments.
Contours Flatten(std::span<const cairo_path_data_t> path, double tolerance);

// A box of pixels: right and bottom exclusive.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

// Coverage from 0 to 255 for the pixels of `box`, rows of `stride` bytes (a
// stride Cairo takes for an A8 surface).
struct CoverageMask {
    PixelBox box;
    int stride = 0;
    std::vector<std::uint8_t> bytes;
    // The even-odd fill found outlines of the same direction overlapping in
    // the box: signed areas give its coverage only where they don't, and the
    // bytes are left empty for the box to be filled another way.
    bool overlapping = false;
};

// The pixels of `clip` that points within `reach` of the contours touch.
PixelBox ReachedBox(const Contours& contours, float reach, PixelBox clip);

// Takes the mask of one strip of rows; false stops the work.
using StripPainter = std::function<bool(const CoverageMask&)>;

// The coverage of the fill of the contours within `clip` (by either rule:
// outside `overlapping` boxes they agree), handed
// to `paint` a strip of rows at a time (so that memory stays bounded by the
// clip's width). False when `paint` said so.
bool EvenOddMask(const Contours& contours, PixelBox clip, const StripPainter& paint);

// Likewise the band of points within `half` of the contours' segments: what
// a stroke `half` * 2 wide with round joins covers. Each pixel takes the
// share of its width that the band covers along the line from its centre to
// the nearest point of the contours, joined with the share of the nearest
// point on the other side of it (so that a gap narrower than a pixel between
// two outlines fills as it does under the stroke).
bool BandMask(const Contours& contours, float half, PixelBox clip, const StripPainter& paint);

}  // namespace gfx::cairo
