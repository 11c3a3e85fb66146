/*
 * Decodes a PNG with Cairo into a row-by-row pixel array without padding, and supplies the
 * arithmetic that lets tests compare those premultiplied pixels with straight colours.
 */
#include "tests/hostapp/png_file.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace hosttest {

namespace {
struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
}  // namespace

PngPicture ReadPng(const std::string& path)
{
    PngPicture picture;
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_image_surface_create_from_png(path.c_str()));
    // Cairo reports a failed load through the surface's status, not a null pointer. The picture
    // returned here is still 0 x 0 with no pixels.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return picture;
    cairo_surface_flush(surface.get());
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    picture.width = cairo_image_surface_get_width(surface.get());
    picture.height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t p;
            // Rows start `stride` bytes apart, which can be more than width * 4, so the padding is
            // dropped here.
            std::memcpy(&p, data + static_cast<size_t>(y) * stride + x * 4, 4);
            // Cairo leaves the top byte of RGB24 undefined; setting it to 0xFF makes these pixels
            // compare as opaque.
            if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
            picture.pixels[static_cast<size_t>(y) * picture.width + x] = p;
        }
    }
    return picture;
}

std::uint32_t Premultiplied(std::uint32_t straight)
{
    const std::uint32_t a = straight >> 24;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (straight >> shift) & 0xFF;
        // Adding 127 rounds the division to nearest: 0x80FF8000 has alpha 128, so 255 becomes 128,
        // 128 becomes 64, and the result is 0x80804000.
        out |= ((c * a + 127) / 255) << shift;
    }
    return out;
}

bool CloseColor(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

}  // namespace hosttest
