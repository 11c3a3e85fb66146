/*
 * Pins down which image sizes are accepted and which pixel values clears, fills and compositing
 * leave behind. A typical test creates an image, draws through its Canvas(), then calls Finish and
 * compares the resulting pixels. Drawing has to come before reading: once the pixels are handed
 * out, the canvas answers WrongState. Pixels are read as straight alpha, so a colour's channels
 * are expected back without being scaled by its alpha.
 */
#include <gtest/gtest.h>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Argb;
using gfxtest::Finish;
using gfxtest::Picture;

TEST(Image, SizesOutsideWhatCairoHoldsGiveNoImage)
{
    struct Case {
        int width, height;
        bool made;
    };
    // Each side may be 1 to 32767. The refused cases have one bad side and one good one, so a
    // check that looks at only the width or only the height is caught.
    for (const Case& c : {Case{0, 10, false}, Case{10, 0, false}, Case{-1, 5, false}, Case{5, -7, false},
                          Case{32768, 1, false}, Case{1, 32768, false}, Case{1, 1, true},
                          Case{32767, 1, true}, Case{8192, 2, true}}) {
        auto image = gfx::ActivePort().CreateImage(c.width, c.height);
        EXPECT_EQ(image != nullptr, c.made) << c.width << " x " << c.height;
        if (image) {
            EXPECT_EQ(image->Width(), c.width);
            EXPECT_EQ(image->Height(), c.height);
        }
    }
}

TEST(Image, StartsTransparent)
{
    auto image = gfx::ActivePort().CreateImage(6, 3);
    ASSERT_NE(image, nullptr);
    const Picture picture = Finish(*image);
    for (const std::uint32_t pixel : picture.pixels) {
        EXPECT_EQ(pixel, 0u);
    }
}

TEST(Image, ClearSetsEveryPixelToExactlyThatColour)
{
    // Low alphas are the hard ones. Stored premultiplied in 8 bits, the 0xCD (205) of 0x40ABCDEF
    // becomes 51, which turns back into 203, yet exactly 205 is demanded here.
    for (const std::uint32_t colour : {0x00000000u, 0x80112233u, 0xFF102030u, 0x01FFFFFFu, 0xFEFFFFFFu,
                                       0x7F00FF00u, 0x40ABCDEFu, 0xFFFFFFFFu}) {
        auto image = gfx::ActivePort().CreateImage(33, 7);  // an odd count of pixels
        ASSERT_NE(image, nullptr);
        // An opaque colour first, so that the second clear must replace and not blend: blending
        // 0x00000000 would leave 0xFF445566 standing.
        ASSERT_EQ(image->Canvas().Clear(0xFF445566), gfx::Ok);
        ASSERT_EQ(image->Canvas().Clear(colour), gfx::Ok);
        const Picture picture = Finish(*image);
        for (const std::uint32_t pixel : picture.pixels) {
            ASSERT_EQ(pixel, colour) << std::hex << colour;
        }
    }
}

// A transparent clear keeps its colour where nothing covers it, as in a
// straight-alpha image: fills of a transparent colour leave it, ink over it
// carries the ink's colour.
TEST(Image, TransparentPixelsKeepTheColourOfTheClear)
{
    for (const std::uint32_t clear : {0x00112233u, 0x00FFFFFFu, 0x00000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << clear);
        auto image = gfx::ActivePort().CreateImage(67, 9);  // not a multiple of sixteen pixels
        gfx::Graphics& canvas = image->Canvas();
        ASSERT_EQ(canvas.Clear(0xFF445566), gfx::Ok);
        ASSERT_EQ(canvas.Clear(clear), gfx::Ok);
        ASSERT_EQ(canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias), gfx::Ok);
        // Covers the whole image with fully transparent red, which must change neither the alpha
        // nor the hidden colour of any pixel.
        ASSERT_EQ(canvas.FillRectangle({0x00FF0000}, {0, 0, 67, 9}), gfx::Ok);
        ASSERT_EQ(canvas.FillRectangle({0xFF3366CC}, {10.5f, 2, 20, 4}), gfx::Ok);
        const Picture picture = Finish(*image);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t pixel = picture.At(x, y);
                // The fill runs from x 10.5 to 30.5, so columns 10 and 30 are half covered and 11
                // to 29 fully, which is why the right bound is inclusive. Its vertical edges are
                // whole numbers: rows 2 to 5 are covered and row 6 is not.
                const bool ink = x >= 10 && x <= 30 && y >= 2 && y < 6;
                if (ink) {
                    // The half-covered column: within what un-premultiplying
                    // at alpha 127 loses.
                    const Argb c = Picture::Split(pixel);
                    ASSERT_GE(c.a, 127u) << x << "," << y;
                    ASSERT_NEAR(c.r, 0x33, 1) << x << "," << y;
                    ASSERT_NEAR(c.g, 0x66, 1) << x << "," << y;
                    ASSERT_NEAR(c.b, 0xCC, 1) << x << "," << y;
                } else {
                    ASSERT_EQ(pixel, clear) << x << "," << y;
                }
            }
        }
    }
}

TEST(Image, FillRectangleCoversItsAreaOnly)
{
    for (const std::uint32_t colour : {0xFF00FF00u, 0x80112233u, 0x7F203040u}) {
        // The rectangle has whole-number edges, so antialiasing has no partly covered pixel to
        // soften, and both modes must give the same exact result.
        for (const auto smoothing : {gfx::SmoothingMode::Default, gfx::SmoothingMode::AntiAlias}) {
            auto image = gfx::ActivePort().CreateImage(64, 48);
            gfx::Graphics& canvas = image->Canvas();
            ASSERT_EQ(canvas.Clear(0), gfx::Ok);
            ASSERT_EQ(canvas.SetSmoothingMode(smoothing), gfx::Ok);
            ASSERT_EQ(canvas.FillRectangle({colour}, {10, 5, 20, 30}), gfx::Ok);
            const Picture picture = Finish(*image);
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const bool inside = x >= 10 && x < 30 && y >= 5 && y < 35;
                    ASSERT_EQ(picture.At(x, y), inside ? colour : 0u)
                        << x << "," << y << " " << std::hex << colour;
                }
            }
        }
    }
}

TEST(Image, FillOverAColourBlendsAndSourceCopyReplaces)
{
    auto image = gfx::ActivePort().CreateImage(8, 2);
    gfx::Graphics& canvas = image->Canvas();
    ASSERT_EQ(canvas.Clear(0xFF0000FF), gfx::Ok);
    ASSERT_EQ(canvas.FillRectangle({0x80FF0000}, {0, 0, 4, 2}), gfx::Ok);
    ASSERT_EQ(canvas.SetCompositingMode(gfx::CompositingMode::SourceCopy), gfx::Ok);
    ASSERT_EQ(canvas.FillRectangle({0x80FF0000}, {4, 0, 4, 2}), gfx::Ok);
    const Picture picture = Finish(*image);
    // Alpha 0x80 is 128 of 255: red becomes 255 * 128 / 255 = 128 and the blue below keeps 255 *
    // 127 / 255 = 127, while the opaque background keeps alpha at 255.
    const auto over = Picture::Split(picture.At(1, 1));
    EXPECT_EQ(over.a, 255u);
    EXPECT_NEAR(over.r, 128, 1);
    EXPECT_NEAR(over.b, 127, 1);
    // This pixel lies in the right half, filled with SourceCopy: the translucent colour is stored
    // as it is, and nothing of the blue remains.
    EXPECT_EQ(picture.At(5, 1), 0x80FF0000u);
}

TEST(Image, PixelsAreHandedOutOnceAndDrawingEnds)
{
    auto image = gfx::ActivePort().CreateImage(4, 4);
    gfx::Graphics& canvas = image->Canvas();
    ASSERT_EQ(canvas.Clear(0x80808080), gfx::Ok);
    const std::uint8_t* first = image->Pixels();
    const std::uint8_t* second = image->Pixels();
    EXPECT_EQ(first, second);
    // Un-premultiplying twice would brighten the colour.
    EXPECT_EQ(Picture::Split(*reinterpret_cast<const std::uint32_t*>(second)).r, 0x80u);
    // All four channels are 0x80, so this holds for whichever channel comes first in memory.
    EXPECT_EQ(first[0], 0x80);
    EXPECT_EQ(canvas.Clear(0), gfx::WrongState);
    EXPECT_EQ(canvas.FillRectangle({0xFFFFFFFF}, {0, 0, 2, 2}), gfx::WrongState);
    // The refused calls must not have touched the bytes that the caller already holds.
    EXPECT_EQ(first[0], 0x80);
}

TEST(Image, DegenerateFillsDrawNothing)
{
    // No clear is needed, since a new image starts transparent and any ink found would come from
    // the fills.
    auto image = gfx::ActivePort().CreateImage(4, 4);
    gfx::Graphics& canvas = image->Canvas();
    EXPECT_EQ(canvas.FillRectangle({0xFFFFFFFF}, {1, 1, 0, 2}), gfx::Ok);
    EXPECT_EQ(canvas.FillRectangle({0xFFFFFFFF}, {1, 1, -3, 2}), gfx::Ok);
    // An empty or negative size is a valid request for nothing, but a size that is not finite is
    // an error.
    EXPECT_EQ(canvas.FillRectangle({0xFFFFFFFF}, {1, 1, std::numeric_limits<float>::infinity(), 2}),
              gfx::InvalidParameter);
    EXPECT_EQ(Finish(*image).Ink(), 0u);
}

}  // namespace
