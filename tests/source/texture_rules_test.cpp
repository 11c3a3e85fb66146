/*
 * Checks the rules that turn opacity settings into colours, a measured text box into an image
 * size, and an old and a new size into a texture action. The table tests compare results with
 * values worked out by hand, many of them at the edges: cut fractions, unsigned wraparound,
 * infinities and NaN. The rules work on plain values, so no graphics or host has to be set up.
 * FitImageSize also changes the box it is given, and its test checks the box as well as the
 * result.
 */
#include "source/texture_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using texture_rules::ImageSize;
using texture_rules::TextureAction;

// The alpha is percent * 255 / 100 with the fraction cut: 50 gives 127.5, so 0x7F, and 99 gives
// 252.45, so 0xFC. Rounding would break both rows.
TEST(AlphaFromPercent, IsTheTruncatedQuotientInTheTopByte)
{
    struct Case {
        int percent;
        std::uint32_t alpha;
    };
    // The last row in numbers: (2^32 - 255) / 100 = 42949670, whose low byte is 38, or 0x26. For
    // 200 the quotient is 510 = 0x1FE, which leaves 0xFE.
    const Case cases[] = {
        {100, 0xFF000000u},
        {50, 0x7F000000u},
        {0, 0x00000000u},
        {1, 0x02000000u},
        {99, 0xFC000000u},
        // Not clamped: 101 * 255 / 100 = 257, of which the low byte 1 survives.
        {101, 0x01000000u},
        {200, 0xFE000000u},
        // -1 is 2^32 - 1 as unsigned; the product wraps modulo 2^32.
        {-1, 0x26000000u},
    };
    for (const Case& c : cases) EXPECT_EQ(texture_rules::AlphaFromPercent(c.percent), c.alpha) << c.percent;
}

// The alpha byte stored in the setting has no influence: 0x12 in the second row is replaced by
// 0x7F, the alpha of 50 percent.
TEST(Colors, KeepOnlyTheRedGreenAndBlueOfTheSetting)
{
    EXPECT_EQ(texture_rules::ColorWithOpacity(0xFFFF9000u, 100), 0xFFFF9000u);
    EXPECT_EQ(texture_rules::ColorWithOpacity(0x12345678u, 50), 0x7F345678u);
    EXPECT_EQ(texture_rules::ColorWithOpacity(0xFF345678u, 0), 0x00345678u);

    EXPECT_EQ(texture_rules::BackgroundColor(0xFF102030u, 100, false), 0xFF102030u);
    EXPECT_EQ(texture_rules::BackgroundColor(0x00102030u, 50, false), 0x7F102030u);
    // No text: transparent whatever the opacity.
    EXPECT_EQ(texture_rules::BackgroundColor(0xFF102030u, 100, true), 0x00102030u);
}

// Three rows lie one below the exact integer product: 10 x 100 gives 9, 30 x 70 gives 20 and 10 x
// 10 gives 0. Replacing the float arithmetic with a * b / 100 would give 10, 21 and 1 and change
// the outlines drawn.
TEST(CombinedOutlineOpacity, IsComputedInSinglePrecision)
{
    struct Case {
        int outlineOpacity;
        int textOpacity;
        std::uint32_t combined;
        std::uint32_t penAlpha;
    };
    const Case cases[] = {
        {100, 100, 100, 255}, {50, 100, 50, 127}, {50, 50, 25, 63}, {10, 100, 9, 22},
        {30, 70, 20, 51},     {99, 99, 98, 249},  {10, 10, 0, 0},   {0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outlineOpacity << " x " << c.textOpacity);
        EXPECT_EQ(texture_rules::CombinedOutlineOpacity(c.outlineOpacity, c.textOpacity), c.combined);
        // The pen's alpha comes from the combined percentage, so a fraction is cut twice: 99 x 99
        // gives 98, then 98 * 255 / 100 = 249.9 gives 249. The 0xAA of the outline colour is
        // dropped.
        EXPECT_EQ(texture_rules::OutlinePenColor(0xAA112233u, c.outlineOpacity, c.textOpacity),
                  (c.penAlpha << 24) | 0x112233u);
    }
}

TEST(CombinedOutlineOpacity, HandlesOpacitiesFarOutOfRange)
{
    // Not clamped: 200 x 200 combine to 400, whose alpha keeps its low byte.
    EXPECT_EQ(texture_rules::CombinedOutlineOpacity(200, 200), 400u);
    // 400 * 255 / 100 = 1020 = 0x3FC, of which 0xFC fits in the top byte.
    EXPECT_EQ(texture_rules::OutlinePenColor(0, 200, 200), 0xFC000000u);
    EXPECT_EQ(texture_rules::CombinedOutlineOpacity(1000, 1000), 10000u);
    // -1 reads as 2^32 - 1: the product, about 1.8e17, is taken modulo 2^32.
    EXPECT_EQ(texture_rules::CombinedOutlineOpacity(-1, -1), 0u);
}

// Equal, or both NaN.
bool SameFloat(float a, float b)
{
    // NaN is unequal even to itself, so the NaN row would fail a plain comparison. Infinities
    // compare equal and need no special case.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The rows agree on one rule: the box is made at least as high as the font size, then each side is
// cut to an integer, an odd side grows by one, and the result lies between 32 and 8192. For a box
// of 100 x 30.5 with font 41, the height becomes 41 and the image 100 x 42.
TEST(FitImageSize, FollowsTheSizeRule)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        gfx::RectF box;
        int fontSize;
        ImageSize image;
        float boxHeight;  // the box's height afterwards
    };
    // In the row just under an integer, 63.99995 is cut to 63 and then grows to the even 64, so it
    // ends where rounding would. The huge font gives 2147483648 because a float cannot hold
    // 2147483647.
    const Case cases[] = {
        {"empty text, font 40", {0, 0, 32, 32}, 40, {32, 40}, 40},
        {"empty text, font 41", {0, 0, 32, 32}, 41, {32, 42}, 41},
        {"empty text, font 20", {0, 0, 32, 32}, 20, {32, 32}, 32},
        {"truncated, not rounded", {0, 0, 100.3f, 45.6f}, 40, {100, 46}, 45.6f},
        {"odd width grows by one", {0, 0, 101.2f, 45.6f}, 40, {102, 46}, 45.6f},
        // Rounding would give 101 and 51, made even 102 and 52.
        {"a fraction above one half is cut too", {0, 0, 100.7f, 50.9f}, 40, {100, 50}, 50.9f},
        {"exact box", {0, 0, 64, 48}, 40, {64, 48}, 48},
        {"font taller than text", {0, 0, 100, 30.5f}, 41, {100, 42}, 41},
        {"wide text is cut", {0, 0, 9000.7f, 50}, 40, {8192, 50}, 50},
        {"grown by an outline of 2", {0, 0, 102, 52}, 40, {102, 52}, 52},
        {"just under an integer", {0, 0, 63.99995f, 47.99995f}, 40, {64, 48}, 47.99995f},
        {"negative extent", {0, 0, -5.5f, -7}, 0, {32, 32}, 0},
        {"infinite extent", {0, 0, inf, inf}, 40, {8192, 8192}, inf},
        {"NaN extent", {0, 0, nan, nan}, 40, {32, 32}, nan},
        {"huge font", {0, 0, 32, 32}, std::numeric_limits<int>::max(), {32, 8192}, 2147483648.0f},
        {"negative font", {0, 0, 32, 32}, -50, {32, 32}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // FitImageSize writes to the box, so it gets a copy; the width in the table is still
        // needed for the comparison below.
        gfx::RectF box = c.box;
        const ImageSize image = texture_rules::FitImageSize(box, c.fontSize);
        EXPECT_EQ(image.width, c.image.width);
        EXPECT_EQ(image.height, c.image.height);
        EXPECT_TRUE(SameFloat(box.height, c.boxHeight)) << box.height;
        // The width must come back untouched even where it is negative, infinite or NaN. The
        // limits apply to the image, not to the box.
        EXPECT_TRUE(SameFloat(box.width, c.box.width)) << box.width;
        // These hold for every row, whatever its expected size says, so a mistyped row cannot
        // loosen the rule.
        for (int side : {image.width, image.height}) {
            EXPECT_EQ(side % 2, 0);
            EXPECT_GE(side, 32);
            EXPECT_LE(side, 8192);
        }
    }
}

TEST(BackgroundFillsBoxOnly, WhenTheImageReachesBeyondTheBox)
{
    struct Case {
        ImageSize image;
        gfx::RectF box;
        bool boxOnly;
    };
    // One side larger than the box is enough, and the comparison is with the box's fraction: 46
    // exceeds 45.6. An image smaller than the box, as with cut text, counts as filled whole.
    const Case cases[] = {
        {{100, 46}, {0, 0, 100.3f, 45.6f}, true},  // taller than the box
        {{102, 46}, {0, 0, 101.2f, 46}, true},     // wider than the box
        {{64, 48}, {0, 0, 64, 48}, false},         // exactly the box
        {{102, 52}, {0, 0, 102, 52}, false},       // the outlined box
        {{32, 40}, {0, 0, 32, 40}, false},         // empty text, font 40
        {{8192, 50}, {0, 0, 9000.7f, 50}, false},  // cut text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texture_rules::BackgroundFillsBoxOnly(c.image, c.box), c.boxOnly)
            << c.image.width << "x" << c.image.height << " in " << c.box.width << "x" << c.box.height;
    }
}

// A changed size means Replace whether or not there is a texture. At an unchanged size, an
// existing texture gets new pixels and a missing one stays missing, so a failed creation is not
// repeated until the size changes.
TEST(ChooseTextureAction, UpdatesInPlaceOnlyAtTheSameSize)
{
    struct Case {
        ImageSize current;
        ImageSize computed;
        bool hasTexture;
        TextureAction action;
    };
    // The first render always differs from 0 x 0, since a computed side is at least 32. The last
    // row swaps the sides: both areas are 4600, so comparing areas would not do.
    const Case cases[] = {
        {{0, 0}, {32, 40}, false, TextureAction::Replace},  // the first render
        {{100, 46}, {100, 46}, true, TextureAction::UpdatePixels},
        {{100, 46}, {100, 46}, false, TextureAction::Keep},  // creation had failed
        {{100, 46}, {102, 46}, true, TextureAction::Replace},
        {{100, 46}, {100, 48}, true, TextureAction::Replace},
        {{100, 46}, {46, 100}, false, TextureAction::Replace},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texture_rules::ChooseTextureAction(c.current, c.computed, c.hasTexture), c.action)
            << c.current.width << "x" << c.current.height << " -> " << c.computed.width << "x"
            << c.computed.height;
    }
}

}  // namespace
