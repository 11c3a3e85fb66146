// Colour glyphs (Debian's colour emoji font) in outlined text: drawn in their
// own colours over the fill, under the text's opacity, with the outline
// around their silhouette; the layout they came from keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// An underlined line of text and emoji has one underline, at the text's
// position, under the emoji as under the letters: plain and outlined.
TEST(OneUnderline, RunsUnderTextAndEmojiAlike)
{
    gfx::Port& port = gfx::ActivePort();
    LOGFONTW description = gfxtest::Logfont(u"黑体", 40);
    description.lfUnderline = 1;
    const std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(description);
    ASSERT_NE(font, nullptr);
    const std::unique_ptr<gfx::StringFormat> format = gfxtest::TextFormat();
    const char16_t* text = u"ab 🍓🍓🍓🍓🍓 cd";
    gfx::RectF box;
    ASSERT_EQ(port.CreateMeasuringGraphics()->MeasureString(text, -1, font.get(), {}, format.get(), &box),
              gfx::Ok);
    box.x = box.y = 4;
    constexpr std::uint32_t kBlue = 0xFF0000FF;
    const auto blue = [](std::uint32_t pixel) {
        const Argb c = Picture::Split(pixel);
        return c.a > 100 && c.b > 150 && c.r < 60 && c.g < 60;
    };
    const struct {
        const char* what;
        bool outlined;
    } ways[] = {{"plain", false}, {"outlined", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        auto image = port.CreateImage(static_cast<int>(box.width) + 12, static_cast<int>(box.height) + 24);
        gfx::Graphics& canvas = image->Canvas();
        canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
        if (way.outlined) {
            auto path = port.CreatePath(gfx::FillMode::Alternate);
            ASSERT_EQ(path->AddString(text, -1, *font, box, *format), gfx::Ok);
            canvas.FillPath({kBlue}, *path);
        } else {
            ASSERT_EQ(canvas.DrawString(text, -1, font.get(), box, format.get(), {kBlue}), gfx::Ok);
        }
        const Picture picture = gfxtest::Finish(*image);
        gfxtest::WritePng(picture, std::string("one_underline_") + way.what);
        // The rows blue across half the line's width or more: the
        // underline's, one band of neighbouring rows, which together cover
        // the line's whole width; below the text's middle, no other row
        // comes near.
        std::vector<int> underlineRows;
        std::vector<bool> covered(static_cast<std::size_t>(picture.width), false);
        int widestElsewhere = 0;
        for (int y = 0; y < picture.height; ++y) {
            int count = 0;
            for (int x = 0; x < picture.width; ++x) count += blue(picture.At(x, y)) ? 1 : 0;
            if (count >= static_cast<int>(box.width * 0.5f)) {
                underlineRows.push_back(y);
                // Where an emoji's ink is drawn over it, the emoji shows.
                for (int x = 0; x < picture.width; ++x)
                    if (blue(picture.At(x, y)) || Strawberry(picture.At(x, y)))
                        covered[static_cast<std::size_t>(x)] = true;
            } else if (y > static_cast<int>(box.y + box.height / 2)) {
                widestElsewhere = std::max(widestElsewhere, count);
            }
        }
        EXPECT_GE(std::count(covered.begin(), covered.end(), true), static_cast<long>(box.width * 0.9f))
            << "the underline spans the line";
        ASSERT_FALSE(underlineRows.empty()) << "no underline spans the line";
        EXPECT_LE(underlineRows.back() - underlineRows.front(), 3) << "one band of rows";
        EXPECT_LT(widestElsewhere, static_cast<int>(box.width * 0.3f)) << "a second underline below the text";
    }
}

}  // namespace
