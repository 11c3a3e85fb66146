/*
 * Gives the drawing tests a common route from text to comparable pixels. Font description and
 * format feed the port, a finished image is copied into a picture that no longer depends on it,
 * and that picture can be summed, compared or written to disk. Pictures hold straight alpha, so
 * colours are premultiplied again only when they are handed to Cairo for a PNG. Failures to create
 * port objects are reported as test failures and yield an empty picture.
 */
#include "tests/gfx/pixels.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfxtest {

LOGFONTW Logfont(std::u16string_view face, LONG height, LONG weight, bool italic)
{
    LOGFONTW description{};
    description.lfHeight = height;
    description.lfWeight = weight;
    description.lfItalic = italic ? 1 : 0;
    description.lfQuality = ANTIALIASED_QUALITY;
    // One unit is held back for the terminator, which the zero-initialised structure already
    // supplies. Longer names are cut without notice: with room for 32 units, 31 are copied.
    const std::size_t units = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), units, description.lfFaceName);
    return description;
}

std::unique_ptr<gfx::StringFormat> TextFormat()
{
    auto format = gfx::ActivePort().CreateStringFormat();
    // A port may return no format; the null then passes on to the caller, which has to check it.
    if (format) {
        format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox | gfx::StringFormatFlagsMeasureTrailingSpaces);
        format->SetTrimming(gfx::StringTrimmingWord);
    }
    return format;
}

Argb Picture::Split(std::uint32_t pixel)
{
    return {pixel >> 24, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
}

std::uint64_t Picture::Ink() const
{
    // A 64-bit sum can't overflow here: each pixel adds at most 255.
    std::uint64_t ink = 0;
    for (const std::uint32_t pixel : pixels) {
        ink += pixel >> 24;
    }
    return ink;
}

std::size_t Picture::Differences(const Picture& other) const
{
    std::size_t count = 0;
    // Stops at the end of the shorter picture, so surplus pixels aren't counted and a size
    // mismatch needs its own check.
    for (std::size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i) {
        count += pixels[i] != other.pixels[i];
    }
    return count;
}

Picture Finish(gfx::Image& image)
{
    Picture picture{image.Width(), image.Height(), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // Copies everything as one block, which requires four bytes per pixel and rows without padding
    // between them.
    std::memcpy(picture.pixels.data(), image.Pixels(), picture.pixels.size() * 4);
    return picture;
}

std::string WritePng(const Picture& picture, const std::string& name)
{
    // PNG wants straight alpha; Cairo's surface is premultiplied.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    auto* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        // The stride is in bytes and may exceed the width times four, so the row is found by byte
        // offset before the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const Argb c = Picture::Split(picture.At(x, y));
            // Adding 127 rounds to nearest instead of down: a channel of 101 at alpha 128 gives
            // (12928 + 127) / 255 = 51, where plain division gives 50.
            auto premultiplied = [&](std::uint32_t v) { return (v * c.a + 127) / 255; };
            row[x] =
                (c.a << 24) | (premultiplied(c.r) << 16) | (premultiplied(c.g) << 8) | premultiplied(c.b);
        }
    }
    // Cairo must be told that its pixels were written directly, before it uses the surface again.
    cairo_surface_mark_dirty(surface);
    const std::string path = std::string(GFX_TEST_OUTPUT_DIR) + "/" + name + ".png";
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return path;
}

Picture RenderText(std::u16string_view text, const LOGFONTW& description, std::uint32_t argb)
{
    gfx::Port& port = gfx::ActivePort();
    auto font = port.CreateFontFromLogfont(description);
    auto format = TextFormat();
    auto measuring = port.CreateMeasuringGraphics();
    if (!font || !format || !measuring) {
        ADD_FAILURE() << "no font, format or measuring surface";
        return {};
    }
    // A length of -1 means the text runs to its terminator, which a string view doesn't guarantee;
    // the copy supplies one.
    const std::u16string owned(text);
    gfx::RectF box;
    EXPECT_EQ(measuring->MeasureString(owned.c_str(), -1, font.get(), {}, format.get(), &box), gfx::Ok);
    auto image =
        port.CreateImage(static_cast<int>(std::ceil(box.width)) + 2, static_cast<int>(std::ceil(box.height)));
    if (!image) {
        ADD_FAILURE() << "no image for " << box.width << " x " << box.height;
        return {};
    }
    gfx::Graphics& canvas = image->Canvas();
    EXPECT_EQ(canvas.Clear(0), gfx::Ok);
    canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    canvas.SetCompositingMode(gfx::CompositingMode::SourceOver);
    canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
    EXPECT_EQ(canvas.DrawString(owned.c_str(), -1, font.get(), box, format.get(), gfx::SolidBrush{argb}),
              gfx::Ok);
    return Finish(*image);
}

}  // namespace gfxtest
