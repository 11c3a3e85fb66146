// PNG writing on Linux, through Cairo: its image surfaces hold premultiplied
// alpha, so the straight pixels are premultiplied into the surface first.
#include <cairo.h>

#include <memory>
#include <vector>

#include "hostapp/png_writer.h"
#include "hostapp/utf_text.h"

namespace {

// Lets the owner release the surface on each return path, including the one for a surface in an
// error state.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceOwner = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

BYTE Premultiply(BYTE channel, BYTE alpha)
{
    // Adding 127 rounds to the nearest value: channel 200 at alpha 128 gives 25727 / 255 = 100.
    // Alpha 255 leaves the channel unchanged and alpha 0 makes it 0. The arithmetic is done in
    // int, so the product can't overflow a byte.
    return static_cast<BYTE>((channel * alpha + 127) / 255);
}

}  // namespace

bool WritePng(const std::filesystem::path& file, UINT width, UINT height, const BYTE* pixels,
              std::string* error)
{
    // 32767 is the largest side Cairo's image surfaces take; the limit also keeps the casts to int
    // in range.
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || pixels == nullptr) {
        *error = "no picture to write to " + PathText(file);
        return false;
    }
    // Cairo decides the row length, which may exceed width * 4, so input and output rows are
    // addressed separately. A negative result means the width is not supported.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width));
    if (stride <= 0) {
        *error = "a picture " + std::to_string(width) + " pixels wide can't be written";
        return false;
    }
    std::vector<BYTE> data(static_cast<size_t>(stride) * height);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* in = pixels + static_cast<size_t>(y) * width * 4;
        BYTE* out = data.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (UINT x = 0; x < width; ++x, in += 4, out += 4) {
            // Cairo's ARGB32 is a native-endian 32-bit value: on little-endian
            // machines the bytes B G R A, as the host's pixels.
            const BYTE a = in[3];
            out[0] = Premultiply(in[0], a);
            out[1] = Premultiply(in[1], a);
            out[2] = Premultiply(in[2], a);
            out[3] = a;
        }
    }
    // The surface uses `data` without copying it. The vector is declared earlier and so outlives
    // the surface, and the pixels are complete before Cairo first sees them.
    SurfaceOwner surface(cairo_image_surface_create_for_data(
        data.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), stride));
    // Cairo reports failure through the status of the returned surface, not through a null
    // pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        *error = std::string("can't make a picture: ") +
                 cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    const std::string name = file.string();
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), name.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = "can't write " + PathText(file) + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}
