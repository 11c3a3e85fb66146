// The backend keeps a thread's last layout for the calls that follow (a
// render measures its text, then draws or outlines it in the measured box).
// Whatever the backend keeps, a call's result must be the one it gives after
// another text was laid out in between.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Logfont;
using gfxtest::Picture;

// What changes the rectangle of the draw, from the measured box.
struct Box {
    float widthBy = 0;   // added to the measured width
    float heightBy = 0;  // added to the measured height
    float widthScale = 1;
};

struct Case {
    // Becomes the test's name through the generator at the end, so it must be unique and consist
    // of letters, digits and underscores.
    const char* what;
    const char16_t* text;
    const char16_t* face;
    int flags;     // -1: the text source's format
    int trimming;  // with flags
    Box box;
};

// Runs every text through one measuring canvas, font and format on a single thread, so that a
// layout kept from one call can be picked up by the next. The helpers differ only in what they lay
// out: the case's text without or within a rectangle, or an unrelated text that displaces it.
class KeptLayout : public ::testing::TestWithParam<Case> {
protected:
    std::unique_ptr<gfx::StringFormat> Format() const
    {
        auto format = gfxtest::TextFormat();
        // A negative value leaves the format as TextFormat made it, and the case's trimming is
        // then ignored too.
        if (GetParam().flags >= 0) {
            format->SetFlags(GetParam().flags);
            format->SetTrimming(GetParam().trimming);
        }
        return format;
    }

    // Another text laid out on this thread: nothing of the case's is kept.
    void LayOutSomethingElse()
    {
        gfx::RectF unused;
        // Uses the same font and format as the case, so the text is what tells the two layouts
        // apart.
        ASSERT_EQ(measuring->MeasureString(u"something else", -1, font.get(), {}, format.get(), &unused),
                  gfx::Ok);
    }

    gfx::RectF Measure(const gfx::RectF& layout)
    {
        gfx::RectF box;
        EXPECT_EQ(measuring->MeasureString(GetParam().text, -1, font.get(), layout, format.get(), &box),
                  gfx::Ok);
        return box;
    }

    // The text drawn (or outlined, stroked and filled) in `rect` on a
    // translucent background.
    Picture Draw(const gfx::RectF& rect, bool outlined)
    {
        // The size follows from the rectangle alone, so pictures drawn in the same rectangle can
        // be compared. Rounding up and adding 8 leaves room for strokes: x 3 and width 100.2 give
        // 104 + 8 = 112.
        auto image = port.CreateImage(static_cast<int>(std::ceil(rect.x + rect.width)) + 8,
                                      static_cast<int>(std::ceil(rect.y + rect.height)) + 8);
        EXPECT_NE(image, nullptr);
        if (!image) {
            return {};
        }
        gfx::Graphics& canvas = image->Canvas();
        canvas.Clear(0x40102030);
        canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
        if (outlined) {
            auto path = port.CreatePath(gfx::FillMode::Alternate);
            EXPECT_EQ(path->AddString(GetParam().text, -1, *font, rect, *format), gfx::Ok);
            canvas.DrawPath({0xFF000000, 3, gfx::LineJoin::Round}, *path);
            canvas.FillPath({0xFFFFC000}, *path);
        } else {
            EXPECT_EQ(canvas.DrawString(GetParam().text, -1, font.get(), rect, format.get(), {0xC0FF8000}),
                      gfx::Ok);
        }
        return gfxtest::Finish(*image);
    }

    // These are initialised in the order written: the canvas and the font need the port, so it
    // stays first. Format() runs during construction and reads only the parameter, no other
    // member.
    gfx::Port& port = gfx::ActivePort();
    std::unique_ptr<gfx::Graphics> measuring = port.CreateMeasuringGraphics();
    std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(Logfont(GetParam().face, 40));
    std::unique_ptr<gfx::StringFormat> format = Format();
};

// Takes a reference picture and box after an unrelated layout, then repeats the draw right after
// measuring, the draw once more, and the measuring after that. Each must equal its reference,
// whatever was kept in between.
TEST_P(KeptLayout, DrawingAfterMeasuringGivesTheSamePixels)
{
    ASSERT_NE(font, nullptr);
    const Case& c = GetParam();
    const gfx::RectF box = Measure({});
    // The scale applies before the addition: a box 400 wide with a scale of 0.6 and nothing added
    // gives 240. The offset of 3, 2 also makes the rectangle's origin differ from the one measured
    // with.
    const gfx::RectF rect{3, 2, box.width * c.box.widthScale + c.box.widthBy, box.height + c.box.heightBy};
    for (const bool outlined : {false, true}) {
        SCOPED_TRACE(outlined ? "outlined" : "drawn");
        LayOutSomethingElse();
        const Picture fresh = Draw(rect, outlined);
        const gfx::RectF freshBox = Measure(rect);

        // Measures without a limit, so what may be kept was laid out for a different rectangle
        // than the draw that follows asks for.
        Measure({});  // what a render does first
        const Picture afterMeasuring = Draw(rect, outlined);
        // This draw follows one with the very same rectangle, the other way in which a kept layout
        // can be met.
        const Picture again = Draw(rect, outlined);
        const gfx::RectF keptBox = Measure(rect);

        // Without this, two empty pictures would agree and the comparison would prove nothing.
        ASSERT_GT(fresh.Ink(), 0u);
        ASSERT_EQ(afterMeasuring.width, fresh.width);
        // The streamed part is evaluated only when the check fails, so a passing run writes no
        // picture.
        EXPECT_EQ(afterMeasuring.Differences(fresh), 0u) << gfxtest::WritePng(afterMeasuring, "kept_layout");
        EXPECT_EQ(again.Differences(fresh), 0u);
        EXPECT_EQ(keptBox.x, freshBox.x);
        EXPECT_EQ(keptBox.y, freshBox.y);
        EXPECT_EQ(keptBox.width, freshBox.width);
        EXPECT_EQ(keptBox.height, freshBox.height);
    }
}

// All three sets are non-negative, so a case that uses one also has its own trimming applied.
constexpr int kWrapping = gfx::StringFormatFlagsNoFitBlackBox | gfx::StringFormatFlagsMeasureTrailingSpaces;
constexpr int kNoWrap = kWrapping | gfx::StringFormatFlagsNoWrap;
constexpr int kLineLimit = kWrapping | gfx::StringFormatFlagsLineLimit;

// The boxes steer the layout away from the measured one. Three lines in a cell height of 40
// measure about 120; the -30 leaves about 90, room for two whole lines and part of a third, which
// is tried with the default format and with the line limit. A width scale below 1 forces wrapping
// or, with kNoWrap, a cut. The remaining texts exercise direction, tabs, soft hyphens and a change
// of script within a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptLayout,
    ::testing::Values(
        Case{"chinese_in_its_box", u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香", u"宋体", -1, 0, {}},
        Case{"latin_in_a_larger_box", u"Now playing: Sunny Day  ", u"Arial", -1, 0, {20, 10}},
        Case{"two_lines", u"Sunny Day\n晴天 - 周杰伦", u"微软雅黑", -1, 0, {}},
        Case{"narrower_box_wraps", u"Now playing: Sunny Day by Jay", u"Arial", -1, 0, {0, 50, 0.6f}},
        Case{"lower_box_trims_lines", u"one\ntwo\nthree", u"Arial", -1, 0, {0, -30}},
        Case{"line_limit", u"one\ntwo\nthree", u"Arial", kLineLimit, gfx::StringTrimmingNone, {0, -30}},
        Case{"no_wrap_cut_at_a_word",
             u"Now playing: Sunny Day",
             u"Arial",
             kNoWrap,
             gfx::StringTrimmingWord,
             {0, 0, 0.7f}},
        Case{"no_wrap_in_its_box",
             u"Now playing\nSunny Day",
             u"Arial",
             kNoWrap,
             gfx::StringTrimmingCharacter,
             {}},
        Case{"ellipsis", u"Now playing: Sunny Day", u"Arial", kWrapping, gfx::StringTrimmingEllipsisWord, {}},
        Case{"ellipsis_cut",
             u"Now playing: Sunny Day",
             u"Arial",
             kNoWrap,
             gfx::StringTrimmingEllipsisCharacter,
             {0, 0, 0.5f}},
        Case{"right_to_left", u"שלום עולם\nمرحبا بالعالم", u"Arial", -1, 0, {}},
        Case{"mixed_directions", u"Song: שלום עולם - Jay", u"Arial", -1, 0, {}},
        Case{"tab", u"Sunny\tDay\t晴天", u"Arial", -1, 0, {}},
        Case{"soft_hyphen", u"Super\u00ADcali\u00ADfragilistic", u"Arial", -1, 0, {}},
        Case{"latin_before_han", u"Jay周杰伦abc", u"Arial", -1, 0, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
