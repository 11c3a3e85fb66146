/*
 * Checks the conversion of premultiplied pixels to straight alpha against exact integer
 * arithmetic, and the stored form of a colour against what Cairo writes. Most conversion tests run
 * a whole array at once and also each pixel alone, so that a bulk path and a single-pixel path
 * can't drift apart. Further cases cover impossible channel values, a chosen colour for
 * transparent pixels, and keys that restore colours which rounding would change.
 */
#include "gfx/cairo/straight_alpha.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using gfx::cairo::ColourKey;
using gfx::cairo::StoredPremultiplied;
using gfx::cairo::Unpremultiply;

// The grey value goes into the channels as given, without scaling by alpha, so the same helper
// builds premultiplied input and straight expectations.
std::uint32_t Grey(std::uint32_t alpha, std::uint32_t c)
{
    return (alpha << 24) | (c << 16) | (c << 8) | c;
}

// round(c * 255 / alpha), halves up, at most 255.
std::uint32_t ExactStraight(std::uint32_t alpha, std::uint32_t c)
{
    // Doubling both sides keeps the half exact: alpha 128 and channel 64 give (32640 + 128) / 256
    // = 128, the rounded 127.5. Alpha must not be zero here; the caller handles that case itself.
    return std::min<std::uint32_t>(255, (2 * c * 255 + alpha) / (2 * alpha));
}

TEST(Unpremultiply, EveryAlphaAndChannelInBulkAndOneByOne)
{
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t alpha = 0; alpha <= 255; ++alpha) {
        // A valid premultiplied channel never exceeds its alpha, so this covers every legal pair,
        // 32896 in all. The three channels carry different values, which exposes swapped channels.
        for (std::uint32_t c = 0; c <= alpha; ++c) {
            pixels.push_back((alpha << 24) | (c << 16) | ((alpha - c) << 8) | (c / 2));
            expected.push_back(alpha == 0 ? 0
                                          : (alpha << 24) | (ExactStraight(alpha, c) << 16) |
                                                (ExactStraight(alpha, alpha - c) << 8) |
                                                ExactStraight(alpha, c / 2));
        }
    }
    pixels.push_back(Grey(0, 7));  // a count that is not a multiple of four
    expected.push_back(0);

    std::vector<std::uint32_t> bulk = pixels;
    Unpremultiply(bulk.data(), bulk.size(), {});
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::uint32_t single = pixels[i];
        Unpremultiply(&single, 1, {});
        EXPECT_EQ(single, bulk[i]) << "pixel " << std::hex << pixels[i];
        wrong += bulk[i] != expected[i];
        // The counter has already been raised, so the first nine mismatches are printed in full
        // and the rest only show up in the total.
        if (bulk[i] != expected[i] && wrong < 10) {
            ADD_FAILURE() << std::hex << pixels[i] << " gave " << bulk[i] << ", expected " << expected[i];
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(Unpremultiply, OverfullChannelsAndTransparentJunkAreTamed)
{
    // With alpha 0x10, even the smallest channel overflows: 32 * 255 / 16 = 510, capped at 255.
    // Zero alpha clears whatever the channels hold, and a channel equal to its alpha becomes 255.
    std::vector<std::uint32_t> pixels{0x10FF8020, 0x00FFFFFF, 0x00010203, 0xFFFFFFFF, 0x40404040};
    Unpremultiply(pixels.data(), pixels.size(), {});
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x10FFFFFF, 0, 0, 0xFFFFFFFF, 0x40FFFFFF}));
}

TEST(Unpremultiply, TransparentPixelsTakeTheTransparentColour)
{
    // Blocks of transparent pixels (skipped sixteen at a time when the colour
    // is black) mixed with covered ones, and a tail that is not a multiple of
    // four.
    std::vector<std::uint32_t> pixels(53, 0);
    // Counted from the start, 53 pixels make three blocks of sixteen, one group of four and a
    // single pixel. The covered ones sit in the first block, the second block and the group of
    // four; the third block stays wholly transparent.
    pixels[3] = Grey(0x80, 0x40);
    pixels[20] = 0xFF102030;
    pixels[51] = Grey(0x40, 0x40);
    // The last colour has a nonzero alpha, which must not reach the output: the expected value
    // masks it off, so transparent pixels stay transparent.
    for (const std::uint32_t transparent : {0x00112233u, 0x00000000u, 0xAAFFFFFFu}) {
        std::vector<std::uint32_t> bulk = pixels;
        Unpremultiply(bulk.data(), bulk.size(), {}, transparent);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            std::uint32_t single = pixels[i];
            Unpremultiply(&single, 1, {}, transparent);
            EXPECT_EQ(single, bulk[i]) << i;
            const std::uint32_t expected = i == 3    ? Grey(0x80, 0x80)
                                           : i == 20 ? 0xFF102030
                                           : i == 51 ? Grey(0x40, 0xFF)
                                                     : transparent & 0x00FFFFFF;
            EXPECT_EQ(bulk[i], expected) << i << " " << std::hex << transparent;
        }
    }
}

TEST(Unpremultiply, KeyedColoursComeBackExactly)
{
    const std::uint32_t colour = 0x80112233;
    // At alpha 128 the channel 0x11 would be stored as 17 * 128 / 255 = 8.53, which no byte can
    // hold. A stored 8 comes back as 16 and a 9 as 18, never 17, so only the key can return the
    // original.
    const ColourKey key{StoredPremultiplied(colour), colour};
    std::vector<std::uint32_t> pixels(9, key.stored);
    // This pixel has the key's alpha but another stored value, so it must take the ordinary
    // conversion: matching is on the whole pixel.
    pixels[4] = Grey(0x80, 0x40);
    std::vector<std::uint32_t> unkeyed = pixels;
    Unpremultiply(pixels.data(), pixels.size(), std::span<const ColourKey>(&key, 1));
    Unpremultiply(unkeyed.data(), unkeyed.size(), {});
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(pixels[i], i == 4 ? Grey(0x80, 0x80) : colour) << i;
    }
    EXPECT_NE(unkeyed[0], colour)
        << "premultiplying at alpha 128 loses the low bit: the key is what restores it";
}

// The stored value must be what Cairo itself stores for a solid colour, or
// keyed colours would not be found.
TEST(StoredPremultiplied, MatchesWhatCairoStores)
{
    for (const std::uint32_t colour : {0x80112233u, 0x01FFFFFFu, 0x7F00FF00u, 0xFE123456u, 0x40ABCDEFu,
                                       0xFF102030u, 0xC0FFFFFFu, 0x33808080u}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        // The source operator writes the colour as it is, so the pixel read back doesn't depend on
        // blending with what was there.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        auto channel = [&](int shift) { return ((colour >> shift) & 0xFF) / 255.0; };
        cairo_set_source_rgba(cr, channel(16), channel(8), channel(0), channel(24));
        cairo_paint(cr);
        // Pending drawing has to reach memory before the pixel is read directly.
        cairo_surface_flush(surface);
        const auto stored = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
        EXPECT_EQ(stored, StoredPremultiplied(colour)) << std::hex << colour;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

}  // namespace
