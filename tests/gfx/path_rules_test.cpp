// The backend strokes with the line join and fills with the rule it is asked
// for: the text source asks for round joins and the alternate rule, and the
// port must not quietly use others.
#include <gtest/gtest.h>

#include <string>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Logfont;
using gfxtest::Picture;

// Pixels with any ink.
std::size_t Inked(const Picture& picture)
{
    std::size_t count = 0;
    for (std::uint32_t pixel : picture.pixels) count += (pixel >> 24) != 0;
    return count;
}

Picture Render(const char16_t* text, gfx::FillMode fillMode, const gfx::Pen* pen, bool throughACopy = false)
{
    gfx::Port& port = gfx::ActivePort();
    const std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(Logfont(u"DejaVu Sans", 60, FW_BOLD));
    const std::unique_ptr<gfx::StringFormat> format = gfxtest::TextFormat();
    const std::unique_ptr<gfx::Image> image = port.CreateImage(320, 120);
    const std::unique_ptr<gfx::Path> path = port.CreatePath(fillMode);
    EXPECT_TRUE(font && format && image && path);
    if (!(font && format && image && path)) return {};
    EXPECT_EQ(path->AddString(text, -1, *font, {20, 20, 280, 80}, *format), gfx::Ok);
    gfx::Graphics& canvas = image->Canvas();
    canvas.Clear(0);
    canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
    const std::unique_ptr<gfx::Path> copy = throughACopy ? path->Clone() : nullptr;
    const gfx::Path& drawn = copy != nullptr ? *copy : *path;
    if (pen != nullptr) {
        EXPECT_EQ(canvas.DrawPath(*pen, drawn), gfx::Ok);
    } else {
        EXPECT_EQ(canvas.FillPath({0xFF0000FF}, drawn), gfx::Ok);
    }
    return gfxtest::Finish(*image);
}

TEST(PathRules, TheStrokeJoinsAsThePenSays)
{
    // Sharp corners: a mitre reaches beyond the round join, the round join
    // beyond the bevel.
    const char16_t* text = u"VAW";
    const gfx::Pen miter{0xFFFF0000, 12.0f, gfx::LineJoin::Miter};
    const gfx::Pen round{0xFFFF0000, 12.0f, gfx::LineJoin::Round};
    const gfx::Pen bevel{0xFFFF0000, 12.0f, gfx::LineJoin::Bevel};
    const std::size_t mitred = Inked(Render(text, gfx::FillMode::Alternate, &miter));
    const std::size_t rounded = Inked(Render(text, gfx::FillMode::Alternate, &round));
    const std::size_t bevelled = Inked(Render(text, gfx::FillMode::Alternate, &bevel));
    gfxtest::WritePng(Render(text, gfx::FillMode::Alternate, &miter), "path-join-miter");
    gfxtest::WritePng(Render(text, gfx::FillMode::Alternate, &round), "path-join-round");
    EXPECT_GT(mitred, rounded);
    EXPECT_GT(rounded, bevelled);
}

TEST(PathRules, TheFillFollowsTheRuleThePathWasMadeWith)
{
    // An o struck through by a combining overlay: where the two contours
    // overlap, the alternate rule leaves a hole that the winding rule fills.
    const char16_t* text = u"o\u0336o\u0336";
    const Picture alternate = Render(text, gfx::FillMode::Alternate, nullptr);
    const Picture winding = Render(text, gfx::FillMode::Winding, nullptr);
    gfxtest::WritePng(alternate, "path-fill-alternate");
    gfxtest::WritePng(winding, "path-fill-winding");
    EXPECT_GT(Inked(winding), Inked(alternate));
    // A copy keeps its rule.
    EXPECT_EQ(Inked(Render(text, gfx::FillMode::Winding, nullptr, true)), Inked(winding));
    EXPECT_EQ(Inked(Render(text, gfx::FillMode::Alternate, nullptr, true)), Inked(alternate));
}

}  // namespace
