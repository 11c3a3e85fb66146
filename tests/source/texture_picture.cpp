/*
 * Copies a software texture's pixels into a Picture that no longer depends on the texture, sums
 * its alpha, and on builds with Cairo writes it out as a PNG. PictureOf produces the
 * straight-alpha pixels, Ink adds up their top bytes as they are, and SavePng multiplies the
 * colours by alpha on the way into a Cairo surface.
 */
#include "tests/source/texture_picture.h"

#include <cstring>

#include "platform/obsapi/host_services.h"

#if !defined(_WIN32)
#include <cairo.h>
#endif

namespace test {

// The sum needs 64 bits: an opaque picture of 8192 x 8192 adds up to 17,112,760,320. An empty
// picture gives 0.
std::uint64_t Picture::Ink() const
{
    std::uint64_t ink = 0;
    for (std::uint32_t p : pixels) ink += Alpha(p);
    return ink;
}

Picture PictureOf(const Texture* texture)
{
    Picture picture;
    const BYTE* bytes = TexturePixels(texture);
    // Width and height stay 0 here, so they agree with the empty pixel vector.
    if (bytes == nullptr) return picture;
    picture.width = static_cast<int>(texture->Width());
    picture.height = static_cast<int>(texture->Height());
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    std::memcpy(picture.pixels.data(), bytes, picture.pixels.size() * 4);
    return picture;
}

std::string SavePng(const Picture& picture, const std::string& name)
{
#if defined(_WIN32)
    // The Windows test build has no PNG writer; the Linux build writes them.
    (void)picture, (void)name;
    return "";
#else
    // PNG wants straight alpha; a Cairo surface is premultiplied.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    unsigned char* rows = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may exceed width * 4, so each row is found from the byte pointer
    // before the cast.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.At(x, y);
            const std::uint32_t a = p >> 24;
            // Adding 127 rounds to the nearest value: v = 1 at a = 128 gives 255 / 255 = 1, where
            // plain division gives 0. A channel of 255 gives exactly a, so no channel exceeds the
            // alpha.
            auto scaled = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (scaled((p >> 16) & 0xFF) << 16) | (scaled((p >> 8) & 0xFF) << 8) |
                     scaled(p & 0xFF);
        }
    }
    // The pixels were written past Cairo's drawing calls, so it must be told before it reads the
    // surface.
    cairo_surface_mark_dirty(surface);
    const std::string path = std::string(SOURCE_TEST_OUTPUT_DIR) + "/" + name + ".png";
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return path;
#endif
}

}  // namespace test
