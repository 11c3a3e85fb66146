#include "gfx/cairo/outline_stroke.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "gfx/cairo/handles.h"

namespace gfx::cairo {
namespace {

// Masks work over every pixel of the outlines' box, Cairo's rasterizer only
// along the outlines: beyond this many pixels (far beyond a line of text,
// as with a glyph larger than the image) Cairo draws.
constexpr std::int64_t kMostMaskPixels = std::int64_t{1} << 22;

bool WithinMaskSize(const PixelBox& box)
{
    return static_cast<std::int64_t>(box.Width()) * box.Height() <= kMostMaskPixels;
}

// The pixels that drawing on `cr` may change, or an empty box when the
// context is not one that the masks can be drawn on as they are: drawing into
// an image, in its pixels' own coordinates.
PixelBox DrawableBox(cairo_t* cr)
{
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (offsetX != 0 || offsetY != 0 || m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 ||
        m.x0 != 0.0 || m.y0 != 0.0) {
        return {};
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    PixelBox box{static_cast<int>(std::max(0.0, std::floor(x1))),
                 static_cast<int>(std::max(0.0, std::floor(y1))), cairo_image_surface_get_width(target),
                 cairo_image_surface_get_height(target)};
    if (x2 < box.right) box.right = static_cast<int>(std::ceil(x2));
    if (y2 < box.bottom) box.bottom = static_cast<int>(std::ceil(y2));
    return box;
}

// Paints the current source through the mask.
bool Paint(cairo_t* cr, const CoverageMask& mask)
{
    if (mask.box.Empty()) return true;
    SurfacePtr surface(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(mask.bytes.data()),
                                                           CAIRO_FORMAT_A8, mask.box.Width(),
                                                           mask.box.Height(), mask.stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_mask_surface(cr, surface.get(), mask.box.left, mask.box.top);
    // The mask's memory goes before the surface would: Cairo lets go of it.
    cairo_surface_finish(surface.get());
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

void StrokeExactly(cairo_t* cr, double width, cairo_line_join_t join)
{
    cairo_set_line_join(cr, join);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

bool StrokeByDistance(cairo_t* cr, const Contours& contours, double width)
{
    // The masks count pixels in int: pens wider than this (far wider than
    // any image) are Cairo's.
    constexpr double kWidestPen = 65536.0;
    if (!contours.closed || !(width >= 0) || !(width <= kWidestPen)) return false;
    const PixelBox box = DrawableBox(cr);
    if (box.Empty()) return false;
    try {
        if (!WithinMaskSize(ReachedBox(contours, static_cast<float>(width / 2) + 2.0f, box))) return false;
        return BandMask(contours, static_cast<float>(width / 2), box,
                        [cr](const CoverageMask& mask) { return Paint(cr, mask); });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool FillByCoverage(cairo_t* cr, const Contours& contours, const std::function<void()>& appendPath)
{
    const PixelBox box = DrawableBox(cr);
    if (box.Empty()) return false;
    try {
        if (!WithinMaskSize(ReachedBox(contours, 0.0f, box))) return false;
        return EvenOddMask(contours, box, [&](const CoverageMask& mask) {
            if (!mask.overlapping) return Paint(cr, mask);
            cairo_save(cr);
            cairo_rectangle(cr, mask.box.left, mask.box.top, mask.box.Width(), mask.box.Height());
            cairo_clip(cr);
            appendPath();
            cairo_fill(cr);
            cairo_restore(cr);
            return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace gfx::cairo
