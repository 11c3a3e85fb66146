// Colour glyphs (Debian's colour emoji font) in outlined text: drawn in their
// own colours over the fill, under the text's opacity, with the outline
// around their silhouette; the layout they came from keeps them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Argb;
using gfxtest::Picture;

constexpr std::uint32_t kPen = 0xFF0000FF;  // pure blue: no emoji pixel is

bool Strawberry(std::uint32_t pixel)
{
    const Argb c = Picture::Split(pixel);
    return c.a > 100 && c.r > 150 && c.g < 90 && c.b < 90;
}

bool Pen(std::uint32_t pixel)
{
    const Argb c = Picture::Split(pixel);
    return c.a > 200 && c.b > 200 && c.r < 40 && c.g < 40;
}

class ColourGlyphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(port.CreateMeasuringGraphics()->MeasureString(text, -1, font.get(), {}, format.get(), &box),
                  gfx::Ok);
        box.x = box.y = 4;
    }

    Picture Outlined(std::uint32_t fill, std::uint32_t pen = kPen)
    {
        auto image = port.CreateImage(static_cast<int>(box.width) + 12, static_cast<int>(box.height) + 12);
        auto path = port.CreatePath(gfx::FillMode::Alternate);
        EXPECT_EQ(path->AddString(text, -1, *font, box, *format), gfx::Ok);
        gfx::Graphics& canvas = image->Canvas();
        canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
        EXPECT_EQ(canvas.DrawPath({pen, 4, gfx::LineJoin::Round}, *path->Clone()), gfx::Ok);
        EXPECT_EQ(canvas.FillPath({fill}, *path), gfx::Ok);
        return gfxtest::Finish(*image);
    }

    Picture Drawn(std::uint32_t brush = 0xFFFFFFFF)
    {
        auto image = port.CreateImage(static_cast<int>(box.width) + 12, static_cast<int>(box.height) + 12);
        image->Canvas().SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        EXPECT_EQ(image->Canvas().DrawString(text, -1, font.get(), box, format.get(), {brush}), gfx::Ok);
        return gfxtest::Finish(*image);
    }

    static std::size_t Count(const Picture& picture, bool (*test)(std::uint32_t), int right = 1 << 30)
    {
        std::size_t count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < std::min(right, picture.width); ++x) count += test(picture.At(x, y)) ? 1 : 0;
        return count;
    }

    gfx::Port& port = gfx::ActivePort();
    std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(gfxtest::Logfont(u"黑体", 40));
    std::unique_ptr<gfx::StringFormat> format = gfxtest::TextFormat();
    const char16_t* text = u"🍓 점수 さくら";
    gfx::RectF box;
};

TEST_F(ColourGlyphs, OutlinedEmojiKeepsItsColoursInsideItsOutline)
{
    const Picture picture = Outlined(0xFFFFFFFF);
    gfxtest::WritePng(picture, "colour_glyph_outlined");
    // The strawberry is the first glyph: about 40 px from the left edge.
    const int emoji = static_cast<int>(box.x) + 46;
    EXPECT_GT(Count(picture, Strawberry, emoji), 200u) << "the emoji in its colours";
    EXPECT_GT(Count(picture, Pen, emoji), 150u) << "the outline around the emoji";
    // Left of the emoji's ink, on its middle row, the outline comes first.
    const int row = static_cast<int>(box.y + box.height / 2);
    int x = 0;
    while (x < emoji && (picture.At(x, row) >> 24) == 0) ++x;
    ASSERT_LT(x, emoji);
    EXPECT_TRUE(Pen(picture.At(x + 1, row))) << std::hex << picture.At(x + 1, row);
}

TEST_F(ColourGlyphs, TheTextOpacityReachesTheEmoji)
{
    // Outlined (no outline under the emoji) and plain: the emoji's covered
    // pixels take the text's alpha, as the text's own do.
    const struct {
        const char* what;
        std::function<Picture(std::uint32_t)> draw;
    } ways[] = {
        {"outlined", [this](std::uint32_t fill) { return Outlined(fill, 0); }},
        {"plain", [this](std::uint32_t fill) { return Drawn(fill); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const Picture opaque = way.draw(0xFFFFFFFF);
        const Picture half = way.draw(0x80FFFFFF);
        gfxtest::WritePng(half, std::string("colour_glyph_half_") + way.what);
        std::size_t compared = 0;
        for (std::size_t i = 0; i < opaque.pixels.size(); ++i) {
            if (Strawberry(opaque.pixels[i]) && (opaque.pixels[i] >> 24) == 255) {
                EXPECT_NEAR(static_cast<int>(half.pixels[i] >> 24), 128, 1);
                ++compared;
            }
        }
        EXPECT_GT(compared, 200u);
    }
}

TEST_F(ColourGlyphs, TheLayoutKeepsItsEmojiAfterAnOutline)
{
    const std::size_t before = Count(Drawn(), Strawberry);
    ASSERT_GT(before, 200u) << "colour glyphs are drawn in colour";
    Outlined(0xFFFFFFFF);
    EXPECT_EQ(Count(Drawn(), Strawberry), before);
}

}  // namespace
