/*
 * Renders outlined text through the active drawing port and checks the resulting pixels rather
 * than comparing them with stored images. The fixture measures the text once and enlarges the box
 * for the pen. Its render helper then builds a path in a chosen box, strokes it, fills it or does
 * both, and returns the finished pixels. The tests compare such renders with each other and with
 * directly drawn text, by exact colour, by summed alpha and by the bounds of the ink. A separate
 * test covers a long line without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Logfont;
using gfxtest::Picture;

// Both colours are opaque and differ in their channels, so a pixel wholly covered by one of them
// equals the constant exactly and can be counted by plain comparison.
constexpr std::uint32_t kStroke = 0xFFFF0000;
constexpr std::uint32_t kFill = 0xFF0000FF;
constexpr float kOutline = 4.0f;

// The bounds start inside out, so the first inked pixel replaces all four. A picture without ink
// keeps right and bottom at -1 and left and top at 1 << 30. Right and bottom are inclusive.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink InkBox(const Picture& picture)
{
    Ink ink;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Any alpha above zero counts, so faint antialiased edge pixels widen the box too.
            if (picture.At(x, y) >> 24) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// The text source's outlined render: the box grown by the outline, the path
// laid out half an outline in, stroked (a copy) and then filled.
class Outlined : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // dereference the font without checking it again.
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(port.CreateMeasuringGraphics()->MeasureString(text, -1, font.get(), {}, format.get(), &box),
                  gfx::Ok);
        // A pen is centred on the path, so of its 4 pixels 2 fall outside the glyph edge. The box
        // therefore grows by 4 in each direction, and its origin moves in by 2 to make room on the
        // left and top.
        box.width += kOutline;
        box.height += kOutline;
        box.x += kOutline / 2;
        box.y += kOutline / 2;
    }

    Picture Render(bool stroke, bool fill, const gfx::RectF& at)
    {
        // The cast drops the fraction: a grown width of 150.6 gives an image 158 wide. The size
        // comes from the fixture's box and not from the rectangle passed in, so renders with a
        // moved rectangle keep the same dimensions.
        auto image = port.CreateImage(static_cast<int>(box.width) + 8, static_cast<int>(box.height) + 8);
        auto path = port.CreatePath(gfx::FillMode::Alternate);
        EXPECT_EQ(path->AddString(text, -1, *font, at, *format), gfx::Ok);
        gfx::Graphics& canvas = image->Canvas();
        canvas.Clear(0);
        canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
        // The stroke must come first. It covers both sides of the outline, and the fill then hides
        // its inner half; in the reverse order the pen would eat into the letters.
        if (stroke) {
            auto copy = path->Clone();
            EXPECT_EQ(canvas.DrawPath({kStroke, kOutline, gfx::LineJoin::Round}, *copy), gfx::Ok);
        }
        if (fill) {
            EXPECT_EQ(canvas.FillPath({kFill}, *path), gfx::Ok);
        }
        return gfxtest::Finish(*image);
    }

    // Members are initialised in this order, and the font's initialiser uses the port, so the port
    // has to be declared before it.
    gfx::Port& port = gfx::ActivePort();
    std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(Logfont(u"Arial", 40, FW_BOLD));
    std::unique_ptr<gfx::StringFormat> format = gfxtest::TextFormat();
    const char16_t* text = u"Outline 晴天";
    gfx::RectF box;
};

TEST_F(Outlined, StrokeShowsOutsideTheFillAndTheFillInside)
{
    const Picture both = Render(true, true, box);
    const Picture fillOnly = Render(false, true, box);
    gfxtest::WritePng(both, "outlined");
    std::size_t strokeOutside = 0;
    std::size_t fillInside = 0;
    // One index addresses the same spot in both pictures because both renders take their size from
    // the same box.
    for (std::size_t i = 0; i < both.pixels.size(); ++i) {
        const bool filled = (fillOnly.pixels[i] >> 24) == 255;
        const bool untouched = (fillOnly.pixels[i] >> 24) == 0;
        // Only pixels the fill leaves fully transparent count here, so antialiased edges, where
        // the two colours blend, fall into neither total.
        strokeOutside += untouched && both.pixels[i] == kStroke;
        fillInside += filled && both.pixels[i] == kFill;
        if (filled) {
            ASSERT_EQ(both.pixels[i] >> 24, 255u);
        }
    }
    EXPECT_GT(strokeOutside, 1000u);
    EXPECT_GT(fillInside, 1000u);
    // Integer arithmetic: the outlined render must carry more than 1.25 times the alpha of the
    // fill alone. A fill sum of 1000 would demand at least 1251.
    EXPECT_GT(both.Ink(), fillOnly.Ink() * 5 / 4);
}

TEST_F(Outlined, PathLiesWhereDrawnTextLies)
{
    const Picture filled = Render(false, true, box);
    auto image = port.CreateImage(filled.width, filled.height);
    gfx::Graphics& canvas = image->Canvas();
    canvas.Clear(0);
    canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    ASSERT_EQ(canvas.DrawString(text, -1, font.get(), box, format.get(), {kFill}), gfx::Ok);
    const Picture drawn = gfxtest::Finish(*image);
    const Ink a = InkBox(filled);
    const Ink b = InkBox(drawn);
    // Path filling and text drawing may rasterize edges differently, so each side may be off by
    // one pixel, and the total ink below by 5 %.
    EXPECT_NEAR(a.left, b.left, 1);
    EXPECT_NEAR(a.right, b.right, 1);
    EXPECT_NEAR(a.top, b.top, 1);
    EXPECT_NEAR(a.bottom, b.bottom, 1);
    EXPECT_GE(a.left, static_cast<int>(box.x));
    EXPECT_NEAR(static_cast<double>(filled.Ink()), static_cast<double>(drawn.Ink()), drawn.Ink() * 0.05);

    // The layout rectangle moves the outlines.
    gfx::RectF moved = box;
    moved.x += 3;
    moved.y += 2;
    const Ink c = InkBox(Render(false, true, moved));
    // Whole-pixel offsets leave the coverage pattern unchanged, so these two comparisons are exact
    // where the ones above allow a pixel.
    EXPECT_EQ(c.left, a.left + 3);
    EXPECT_EQ(c.top, a.top + 2);
}

TEST_F(Outlined, CloneIsIndependentAndEmptyPathsDrawNothing)
{
    auto path = port.CreatePath(gfx::FillMode::Alternate);
    ASSERT_EQ(path->AddString(u"A", -1, *font, box, *format), gfx::Ok);
    // The copy is taken between the two AddString calls: it must hold the single A even after the
    // original gains four more letters.
    auto clone = path->Clone();
    ASSERT_EQ(path->AddString(u"BBBB", -1, *font, {box.x + 40, box.y, 0, 0}, *format), gfx::Ok);

    auto fill = [&](const gfx::Path& which) {
        auto image = port.CreateImage(200, 60);
        // The image isn't cleared first, so the zero expected for an empty path also depends on a
        // new image starting out transparent.
        image->Canvas().SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
        EXPECT_EQ(image->Canvas().FillPath({kFill}, which), gfx::Ok);
        return gfxtest::Finish(*image).Ink();
    };
    const auto single = fill(*clone);
    EXPECT_GT(single, 0u);
    // The original now holds five letters against the clone's one; triple the ink is a loose bound
    // that still fails if the later letters are missing.
    EXPECT_GT(fill(*path), single * 3);

    auto empty = port.CreatePath(gfx::FillMode::Alternate);
    EXPECT_EQ(fill(*empty), 0u);
    auto image = port.CreateImage(8, 8);
    EXPECT_EQ(image->Canvas().DrawPath({kStroke, 2}, *empty), gfx::Ok);
    // A negative width is refused even though the empty path would draw nothing, so the pen is
    // checked regardless of the path's content.
    EXPECT_EQ(image->Canvas().DrawPath({kStroke, -1}, *empty), gfx::InvalidParameter);
    EXPECT_EQ(path->AddString(nullptr, 2, *font, box, *format), gfx::InvalidParameter);
}

}  // namespace

namespace {

// The outlines of a whole long line: every glyph is in the path, also those
// far from the path's origin.
TEST(OutlinedLongLine, InkReachesTheEndOfTheMeasuredBox)
{
    gfx::Port& port = gfx::ActivePort();
    const auto font = port.CreateFontFromLogfont(gfxtest::Logfont(u"微软雅黑", 30, FW_BOLD));
    ASSERT_NE(font, nullptr);
    const auto format = gfxtest::TextFormat();
    const char16_t* text = u"【正在播放】《晴天》 周杰伦 | 下一首：《稻香》 点歌：发送 点歌 歌名";
    gfx::RectF box;
    ASSERT_EQ(port.CreateMeasuringGraphics()->MeasureString(text, -1, font.get(), {}, format.get(), &box),
              gfx::Ok);
    // Guards the premise: on a short line, the check of the far end would prove little.
    ASSERT_GT(box.width, 600.0f);

    auto image = port.CreateImage(static_cast<int>(box.width) + 4, static_cast<int>(box.height) + 4);
    auto path = port.CreatePath(gfx::FillMode::Alternate);
    ASSERT_EQ(path->AddString(text, -1, *font, box, *format), gfx::Ok);
    image->Canvas().Clear(0);
    ASSERT_EQ(image->Canvas().FillPath({0xFFFFFFFF}, *path), gfx::Ok);
    const Picture picture = gfxtest::Finish(*image);
    int right = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) >> 24) right = std::max(right, x);
    // The last ink may stop up to about 40 pixels short of the box, which leaves room for side
    // bearings and measuring slack but not for several missing glyphs at this size.
    EXPECT_GT(right, static_cast<int>(box.width) - 40);
}

}  // namespace
