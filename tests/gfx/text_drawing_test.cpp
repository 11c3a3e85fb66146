/*
 * Renders short texts through the gfx port and judges the resulting pixels: colour, coverage,
 * vertical extent, weight and the difference between glyphs. Tests usually build a Logfont, hand
 * it to RenderText and inspect the returned Picture, so each picture is independent of the others.
 * Two tests drive the port directly: one for the status codes of bad arguments, one to put text
 * over a filled box. The thresholds are proportions or margins, not stored images, so small
 * changes in rasterising don't break them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Logfont;
using gfxtest::Picture;
using gfxtest::RenderText;

constexpr char16_t kLatin[] = u"Now playing: Sunny Day - Jay";
constexpr char16_t kChinese[] = u"正在播放: 晴天 - 周杰伦";

// Channels arrive unsigned, so they are cast before subtracting: 3 - 5 would otherwise wrap to
// 4294967294 rather than give a distance of 2.
int Distance(std::uint32_t a, std::uint32_t b)
{
    return std::abs(static_cast<int>(a) - static_cast<int>(b));
}

// Text over transparency: every pixel is the brush's colour at some coverage.
TEST(DrawString, TextPixelsCarryTheBrushColour)
{
    for (const std::uint32_t brush : {0xFFFF0000u, 0xFF2040C0u, 0xFFFFFFFFu, 0x7F00FF00u, 0xC0112233u}) {
        const Picture picture = RenderText(kLatin, Logfont(u"Arial", 40), brush);
        ASSERT_FALSE(picture.pixels.empty());
        const auto want = Picture::Split(brush);
        std::size_t inked = 0;
        std::size_t solid = 0;
        for (const std::uint32_t pixel : picture.pixels) {
            const auto got = Picture::Split(pixel);
            // Coverage can only scale the brush's alpha down, so a higher alpha means glyphs were
            // blended over each other or the brush was misread.
            ASSERT_LE(got.a, want.a) << std::hex << pixel;
            inked += got.a > 0;
            solid += got.a == want.a;
            // Fainter pixels are checked by alpha alone: below 64 one stored step is worth about 4
            // or more channel values, too coarse to judge a colour by.
            if (got.a >= 64) {
                // Premultiplied storage keeps a channel to one step of 255 / alpha; an
                // opaque brush rounds once (half a step), a translucent one twice.
                const int tolerance =
                    want.a == 255 ? 2 : (255 + static_cast<int>(got.a) - 1) / static_cast<int>(got.a);
                // The translucent tolerance is 255 / alpha rounded up: an alpha of 100 gives (255
                // + 99) / 100 = 3, and 64 gives 4.
                ASSERT_LE(Distance(got.r, want.r), tolerance) << std::hex << pixel << " for " << brush;
                ASSERT_LE(Distance(got.g, want.g), tolerance) << std::hex << pixel << " for " << brush;
                ASSERT_LE(Distance(got.b, want.b), tolerance) << std::hex << pixel << " for " << brush;
            }
            if (got.a == want.a) {
                ASSERT_EQ(pixel, brush) << "a fully covered pixel is exactly the brush";
            }
        }
        EXPECT_GT(inked, picture.pixels.size() / 10) << std::hex << brush;
        EXPECT_GT(solid, inked / 5) << "a 40 px line has solid stems";
        // Strictly fewer, so at least one inked pixel must have partial alpha.
        EXPECT_LT(solid, inked) << "edges are anti-aliased";
    }
}

TEST(DrawString, TextStaysInItsMeasuredBox)
{
    const Picture picture = RenderText(u"Hxg", Logfont(u"Arial", 40), 0xFFFFFFFF);
    // Both start outside the picture, so a blank one leaves bottom at -1 and fails the descender
    // check.
    int top = picture.height;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) >> 24) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The cap height starts below the top; the descender reaches the lower part.
    EXPECT_GT(top, 2);
    EXPECT_GT(bottom, picture.height * 3 / 4);
    EXPECT_LT(bottom, picture.height);
}

TEST(DrawString, BoldGivesMoreInkThanRegular)
{
    for (const char16_t* face : {u"Arial", u"微软雅黑"}) {
        const auto regular = RenderText(kChinese, Logfont(face, 40, 0), 0xFF000000).Ink();
        const auto bold = RenderText(kChinese, Logfont(face, 40, FW_BOLD), 0xFF000000).Ink();
        // Bold has to win by more than a tenth: regular ink of 1000 needs more than 1100, which
        // edge noise alone shouldn't reach.
        EXPECT_GT(bold, regular + regular / 10);
    }
}

TEST(DrawString, ChineseCharactersGetTheirOwnGlyphs)
{
    for (const char16_t* face : {u"宋体", u"微软雅黑"}) {
        // A space after each: a box of the same size, whatever room the
        // ideograph's ink would need at the box's edge.
        const Picture sunny = RenderText(u"晴 ", Logfont(face, 40), 0xFF000000);
        const Picture sky = RenderText(u"天 ", Logfont(face, 40), 0xFF000000);
        ASSERT_EQ(sunny.width, sky.width);
        ASSERT_EQ(sunny.height, sky.height);
        EXPECT_GT(sunny.Ink(), 0u);
        // Two identical missing-glyph boxes would differ in no pixel; real glyphs must differ in
        // over a tenth of them.
        EXPECT_GT(sunny.Differences(sky), sunny.pixels.size() / 10);
        // 晴 has far more strokes than 天.
        EXPECT_GT(sunny.Ink(), sky.Ink() + sky.Ink() / 4);
    }
}

TEST(DrawString, BadArgumentsFail)
{
    auto image = gfx::ActivePort().CreateImage(8, 8);
    auto font = gfx::ActivePort().CreateFontFromLogfont(Logfont(u"Arial", 10));
    auto format = gfxtest::TextFormat();
    gfx::Graphics& canvas = image->Canvas();
    EXPECT_EQ(canvas.DrawString(u"a", -1, nullptr, {}, format.get(), {0xFFFFFFFF}), gfx::InvalidParameter);
    EXPECT_EQ(canvas.DrawString(nullptr, 1, font.get(), {}, format.get(), {0xFFFFFFFF}),
              gfx::InvalidParameter);
    EXPECT_EQ(canvas.DrawString(u"", -1, font.get(), {}, format.get(), {0xFFFFFFFF}), gfx::Ok);
    // The image is finished after the three calls, so this covers the refused ones too: neither
    // may leave a mark before it returns its error.
    EXPECT_EQ(gfxtest::Finish(*image).Ink(), 0u);
}

TEST(DrawString, UnderlineAddsInkBelowTheText)
{
    LOGFONTW underlined = Logfont(u"Arial", 40);
    underlined.lfUnderline = 1;
    const Picture plain = RenderText(u"aaa", Logfont(u"Arial", 40), 0xFF000000);
    const Picture lined = RenderText(u"aaa", underlined, 0xFF000000);
    // 255 * 20 = 5100 is the alpha of twenty fully covered pixels; the fonts differ in lfUnderline
    // only.
    EXPECT_GT(lined.Ink(), plain.Ink() + 255 * 20);
}

// Looked at by eye: a plain line, a background with text and the Chinese text.
TEST(DrawString, WritesSamplePictures)
{
    gfxtest::WritePng(RenderText(kLatin, Logfont(u"Arial", 40), 0xFFFFFFFF), "plain");
    gfxtest::WritePng(RenderText(kChinese, Logfont(u"宋体", 40), 0xFFFFD040), "cjk_songti");
    gfxtest::WritePng(RenderText(kChinese, Logfont(u"微软雅黑", 40, FW_BOLD), 0xFF40C0FF), "cjk_yahei_bold");

    // The text source's background rule: transparent, a half-opaque box, text over it.
    gfx::Port& port = gfx::ActivePort();
    auto font = port.CreateFontFromLogfont(Logfont(u"微软雅黑", 40));
    auto format = gfxtest::TextFormat();
    gfx::RectF box;
    // Measured before the image exists, because the image takes its size from this box.
    ASSERT_EQ(port.CreateMeasuringGraphics()->MeasureString(kChinese, -1, font.get(), {}, format.get(), &box),
              gfx::Ok);
    // The 1 makes up for the fraction the cast drops, the 8 leaves a margin: a box of 300.4 by
    // 46.9 gives an image of 309 by 54.
    auto image = port.CreateImage(static_cast<int>(box.width) + 1 + 8, static_cast<int>(box.height) + 8);
    gfx::Graphics& canvas = image->Canvas();
    ASSERT_EQ(canvas.Clear(0), gfx::Ok);
    ASSERT_EQ(canvas.FillRectangle({0x7F203040}, box), gfx::Ok);
    // Set after the fill, so these two modes affect only the text.
    canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
    ASSERT_EQ(canvas.DrawString(kChinese, -1, font.get(), box, format.get(), {0xFFFFFFFF}), gfx::Ok);
    const Picture picture = gfxtest::Finish(*image);
    EXPECT_EQ(picture.At(0, 0), 0x7F203040u) << "the background keeps its exact colour";
    // Two pixels in from the corner is still in the margin: in a 309 by 54 image that is (307,
    // 52), past a box of 300.4 by 46.9.
    EXPECT_EQ(picture.At(picture.width - 2, picture.height - 2), 0u) << "outside the box stays transparent";
    gfxtest::WritePng(picture, "background");
}

}  // namespace
