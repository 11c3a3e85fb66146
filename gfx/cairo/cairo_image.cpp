/*
 * Creates an ARGB32 surface with a canvas drawing on it, and hands out its pixels after converting
 * them in place to straight alpha. Canvas and image share an ImageState: the canvas records
 * colours in it, and Pixels reads them and then sets `finished`, which ends all drawing.
 */
#include "gfx/cairo/cairo_image.h"

#include <cstddef>

namespace gfx::cairo {
namespace {

// Cairo's limit for an image surface's side.
constexpr int kMaxSide = 32767;

}  // namespace

std::unique_ptr<CairoImage> CairoImage::Create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Pixels converts the data as one run of width * height values, so rows must follow each other
    // without padding.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_stride(surface.get()) != width * 4 ||
        cairo_image_surface_get_data(surface.get()) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CairoImage> image(new CairoImage(std::move(surface), width, height));
    // The constructor can't return a failure, so it leaves the canvas null instead.
    if (!image->canvas) {
        return nullptr;
    }
    return image;
}

CairoImage::CairoImage(SurfacePtr surface, int width, int height)
    : surface(std::move(surface)), width(width), height(height)
{
    CairoPtr cr(cairo_create(this->surface.get()));
    if (cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS) {
        canvas = std::make_unique<CairoGraphics>(std::move(cr), &state);
    }
}

const std::uint8_t* CairoImage::Pixels()
{
    std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    // The conversion must run only once: it turns 0x80800000 into 0x80FF0000, and a second pass
    // would spoil that.
    if (!state.finished) {
        cairo_surface_flush(surface.get());
        Unpremultiply(reinterpret_cast<std::uint32_t*>(data),
                      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), state.Keys(),
                      state.Transparent());
        state.finished = true;
    }
    return data;
}

}  // namespace gfx::cairo
