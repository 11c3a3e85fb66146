/*
 * Checks the boxes that MeasureString reports: how font height, spaces, line breaks, text length
 * and the layout rectangle shape them, and that a failed call leaves the caller's box alone. The
 * fixture supplies a measuring canvas, a default font and a default format, and its Measure helper
 * replaces them on request. Expected sizes mostly come from measuring a simpler text the same way,
 * with tolerances where rounding may differ. A last test covers the range of trimming values on
 * its own.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"
#include "tests/support/text.h"

namespace {

using gfxtest::Logfont;

class Measuring : public ::testing::Test {
protected:
    gfx::RectF Measure(const char16_t* text, int length = -1, gfx::RectF layout = {},
                       const gfx::StringFormat* with = nullptr, const gfx::Font* in = nullptr)
    {
        // Starts at -1, which no expectation accepts, so a box that was never written does not
        // pass for an empty one.
        gfx::RectF box{-1, -1, -1, -1};
        // A null font or format means the fixture's own here, so this helper cannot pass null on;
        // the failure test calls MeasureString directly.
        EXPECT_EQ(graphics->MeasureString(text, length, in ? in : font.get(), layout,
                                          with ? with : format.get(), &box),
                  gfx::Ok);
        return box;
    }

    gfx::Port& port = gfx::ActivePort();
    std::unique_ptr<gfx::Graphics> graphics = port.CreateMeasuringGraphics();
    std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(Logfont(u"Arial", 40));
    std::unique_ptr<gfx::StringFormat> format = gfxtest::TextFormat();
};

TEST_F(Measuring, PositiveHeightIsTheCellHeight)
{
    struct Case {
        const char16_t* face;
        const char16_t* text;
    };
    for (const Case& c : {Case{u"Arial", u"Hello"}, Case{u"宋体", u"晴天"}, Case{u"微软雅黑", u"晴天"}}) {
        for (const LONG cell : {20L, 40L, 64L}) {
            auto sized = port.CreateFontFromLogfont(Logfont(c.face, cell));
            ASSERT_NE(sized, nullptr);
            EXPECT_NEAR(Measure(c.text, -1, {}, nullptr, sized.get()).height, cell, 2.0);
        }
    }
    // A negative height is the em size: Arial's line is about 1.15 em.
    auto em = port.CreateFontFromLogfont(Logfont(u"Arial", -40));
    // 40 * 1.15 = 46, whereas a positive 40 would give a line of about 40.
    EXPECT_NEAR(Measure(u"Hello", -1, {}, nullptr, em.get()).height, 46.0, 2.0);
}

TEST_F(Measuring, BoxStartsAtTheLayoutOrigin)
{
    // Zero width and height set no limit, so only the origin of the rectangle has an effect.
    const gfx::RectF box = Measure(u"Hello", -1, {12.5f, 7.0f, 0, 0});
    EXPECT_FLOAT_EQ(box.x, 12.5f);
    EXPECT_FLOAT_EQ(box.y, 7.0f);
    EXPECT_GT(box.width, 40.0f);
}

TEST_F(Measuring, TrailingSpacesWidenTheBoxOnlyWhenMeasured)
{
    const float plain = Measure(u"abc").width;
    const float spaced = Measure(u"abc   ").width;
    // A cell height of 40 is an em of about 35 pixels, and a space in Arial is about 0.28 em, so
    // three spaces add close to 29 pixels, well above the 15 asked for.
    EXPECT_GT(spaced, plain + 15.0f);

    auto uncounted = port.CreateStringFormat();
    // Leaves out the flag for measuring trailing spaces, so the width must fall back to that of
    // the bare word.
    ASSERT_EQ(uncounted->SetFlags(gfx::StringFormatFlagsNoFitBlackBox), gfx::Ok);
    EXPECT_FLOAT_EQ(Measure(u"abc   ", -1, {}, uncounted.get()).width, plain);
    EXPECT_GT(Measure(u"  abc", -1, {}, uncounted.get()).width, plain + 10.0f)
        << "leading spaces always count";
}

TEST_F(Measuring, LengthCountsUtf16UnitsAndMinusOneStopsAtTheNul)
{
    const gfx::RectF three = Measure(u"abc");
    EXPECT_FLOAT_EQ(Measure(u"abcdef", 3).width, three.width);
    EXPECT_FLOAT_EQ(Measure(u"abc\0def", -1).width, three.width);
    // An embedded NUL ends the text even when the given length reaches past it.
    EXPECT_FLOAT_EQ(Measure(u"abc\0def", 7).width, three.width);
    // A surrogate pair is two units and one character; half a pair is no crash.
    EXPECT_GT(Measure(u"a\U0001F600", 3).width, Measure(u"a", 1).width);
    // The literal is in two pieces because the b would otherwise be read as another digit of the
    // hex escape.
    EXPECT_GT(Measure(u"a\xD83D"
                      u"b",
                      3)
                  .width,
              0.0f);

    const gfx::RectF empty = Measure(u"", -1, {3, 4, 0, 0});
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);
    // Null text is accepted when the length is 0; with a length of 3 it is refused, as the failure
    // test shows.
    EXPECT_EQ(Measure(nullptr, 0).width, 0.0f);
}

TEST_F(Measuring, LineBreaksStackLines)
{
    // No glyph reaches below the line or past its advance: the box makes no
    // room for ink beyond the lines.
    const gfx::RectF one = Measure(u"abc");
    // "\r\n" has to count as one break: taken as two, it would give three lines and not two.
    for (const char16_t* text : {u"abc\ndeahm", u"abc\r\ndeahm", u"abc\rdeahm"}) {
        const gfx::RectF two = Measure(text);
        EXPECT_NEAR(two.height, 2 * one.height, 1.0) << test::Utf8(text);
        // The box is as wide as its widest line, here the second.
        EXPECT_FLOAT_EQ(two.width, Measure(u"deahm").width);
    }
}

TEST_F(Measuring, NoLayoutLimitTrimsNothingAndAWidthWraps)
{
    const char16_t* text = u"正在播放: 晴天 - 周杰伦 and a long tail of words that goes on and on";
    const gfx::RectF single = Measure(text);
    const gfx::RectF line = Measure(u"正在播放");
    EXPECT_NEAR(single.height, line.height, 1.0);
    EXPECT_GT(single.width, 900.0f);

    const gfx::RectF wrapped = Measure(text, -1, {0, 0, 300, 0});
    EXPECT_LE(wrapped.width, 300.0f);
    // A text more than 900 wide cannot fit into three lines of at most 300, so the wrapped height
    // must reach at least that; the 1 is slack for rounding.
    EXPECT_GT(wrapped.height, 3 * line.height - 1);

    // Word trimming with a height for two lines keeps two whole lines.
    const gfx::RectF trimmed = Measure(text, -1, {0, 0, 300, 2.5f * line.height});
    EXPECT_NEAR(trimmed.height, 2 * line.height, 1.0);
}

TEST_F(Measuring, MeasuredBoxHoldsItsTextAgain)
{
    const char16_t* text = u"Words that must not wrap in their own box";
    const gfx::RectF box = Measure(text);
    // The limit is exactly the text's own width, so the slightest loss in converting it would push
    // the last word onto a second line.
    const gfx::RectF again = Measure(text, -1, box);
    EXPECT_FLOAT_EQ(again.height, box.height);
    EXPECT_FLOAT_EQ(again.width, box.width);
}

TEST_F(Measuring, BadArgumentsFailAndLeaveTheBox)
{
    // Implements the interface without being a font of the backend, which must recognise that and
    // refuse it.
    class OtherFont final : public gfx::Font {};
    const OtherFont other;
    struct Case {
        const char* what;
        const char16_t* text;
        int length;
        const gfx::Font* font;
        gfx::RectF layout;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c :
         {Case{"null font", u"abc", -1, nullptr, {}}, Case{"foreign font", u"abc", -1, &other, {}},
          Case{"null text", nullptr, 3, font.get(), {}}, Case{"length", u"abc", -2, font.get(), {}},
          Case{"layout", u"abc", -1, font.get(), {0, 0, nan, 0}}}) {
        // Four distinct values, so that a write to any field or a swap of two shows up. The status
        // is only required not to be Ok, since the cases may fail with different ones.
        gfx::RectF box{1, 2, 3, 4};
        EXPECT_NE(graphics->MeasureString(c.text, c.length, c.font, c.layout, format.get(), &box), gfx::Ok)
            << c.what;
        EXPECT_EQ(box.x, 1);
        EXPECT_EQ(box.y, 2);
        EXPECT_EQ(box.width, 3);
        EXPECT_EQ(box.height, 4);
    }
    EXPECT_EQ(graphics->MeasureString(u"abc", -1, nullptr, {}, format.get(), nullptr), gfx::InvalidParameter);
}

TEST(StringFormat, TrimmingOutsideGdiPlusValuesIsRefused)
{
    auto format = gfx::ActivePort().CreateStringFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->SetFlags(0x804), gfx::Ok);
    // 0 to 5 is the accepted range; 6 and -1 are the nearest values outside it on either side.
    for (int trimming = 0; trimming <= 5; ++trimming) {
        EXPECT_EQ(format->SetTrimming(trimming), gfx::Ok);
    }
    EXPECT_EQ(format->SetTrimming(6), gfx::InvalidParameter);
    EXPECT_EQ(format->SetTrimming(-1), gfx::InvalidParameter);
}

}  // namespace
