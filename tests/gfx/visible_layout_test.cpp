// The backend finds paragraph by paragraph how much of a text can show, and
// lays out only that. Within what shows, its pixels, outlines and boxes must
// be those of the whole text laid out at once (LayOutText of all of it, drawn
// with pango_cairo_show_layout and outlined with pango_cairo_layout_path: the
// backend's earlier path, kept here as the reference).
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/handles.h"
#include "gfx/cairo/text_context.h"
#include "gfx/cairo/text_layout.h"
#include "gfx/cairo/utf8_text.h"
#include "gfx/cairo/visible_layout.h"
#include "tests/gfx/pixels.h"

namespace {

using gfx::RectF;
using gfx::cairo::FontSetup;
using gfx::cairo::FormatValues;
using gfx::cairo::GObjectPtr;

constexpr int kTextFormat = gfx::StringFormatFlagsNoFitBlackBox | gfx::StringFormatFlagsMeasureTrailingSpaces;
constexpr int kNoWrap = kTextFormat | gfx::StringFormatFlagsNoWrap;
constexpr int kLineLimit = kTextFormat | gfx::StringFormatFlagsLineLimit;
// Differs from kTextFormat only in lacking NoFitBlackBox, which is what the clipped_to_the_box
// case is about.
constexpr int kClipped = gfx::StringFormatFlagsMeasureTrailingSpaces;

// An image and the context that draws on it. The context is created from the surface, so surface
// has to stay declared first; members are also destroyed in reverse, which releases the context
// before its target.
struct Surface {
    gfx::cairo::SurfacePtr surface;
    gfx::cairo::CairoPtr cr;

    Surface(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr(cairo_create(surface.get()))
    {
        // Translucent on purpose of the comparison: where something is painted twice the result
        // gets denser, so doubled glyphs show up as different bytes. An opaque colour would hide
        // them.
        cairo_set_source_rgba(cr.get(), 0.9, 0.4, 0.1, 0.8);
    }
    // The premultiplied pixels, row by row.
    std::vector<unsigned char> Bytes()
    {
        // Cairo may hold back drawing; the data may be read directly only after a flush.
        cairo_surface_flush(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        const int height = cairo_image_surface_get_height(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        // Copies the whole range of stride times height, so the result stays valid whatever is
        // drawn afterwards.
        return {data, data + static_cast<std::size_t>(stride) * height};
    }
    // Adds up colour bytes as well as alpha. The callers only compare it with zero, to be sure
    // that two equal pictures aren't just two blank ones.
    std::size_t Ink()
    {
        std::size_t ink = 0;
        for (const unsigned char byte : Bytes()) ink += byte;
        return ink;
    }
};

// Passes on ResolveFont's optional unchanged, so callers must check has_value before they
// dereference it.
std::optional<FontSetup> Font(std::u16string_view face, int height, bool italic = false,
                              bool underline = false)
{
    LOGFONTW description = gfxtest::Logfont(face, height, 0, italic);
    description.lfUnderline = underline ? 1 : 0;
    return gfx::cairo::ResolveFont(description);
}

// The reference route lays out UTF-8 and the backend's route takes the UTF-16 text, so this
// conversion is what makes both start from the same string under the same format.
std::string Utf8(std::u16string_view text, const FormatValues& format)
{
    return gfx::cairo::TextUtf8(reinterpret_cast<const WCHAR*>(text.data()), static_cast<int>(text.size()),
                                format);
}

// Lays out the complete text and measures that. It uses EXPECT because gtest's ASSERT macros
// return without a value and don't compile in a function that returns one; LayOutVisible below
// does the same.
RectF ReferenceBox(const std::string& utf8, const FontSetup& font, const RectF& rect,
                   const FormatValues& format)
{
    GObjectPtr<PangoLayout> layout;
    EXPECT_EQ(gfx::cairo::LayOutUtf8(utf8, font, rect, format, &layout), gfx::Ok);
    return gfx::cairo::MeasuredBox(layout.get(), rect);
}

// Carries the pointer only, so the view's size has to be passed beside it, and the viewed text has
// to outlive the use.
const WCHAR* W(std::u16string_view text)
{
    return reinterpret_cast<const WCHAR*>(text.data());
}

// The counterpart of LayOutUtf8 in the reference route. Besides the Pango layout the result holds
// cut, which tells whether part of the text was left out.
gfx::cairo::VisibleLayout LayOutVisible(std::u16string_view text, const FontSetup& font, const RectF& rect,
                                        const FormatValues& format)
{
    gfx::cairo::VisibleLayout layout;
    EXPECT_EQ(gfx::cairo::LayOutVisible(W(text), text.size(), nullptr, font, rect, format, &layout), gfx::Ok);
    return layout;
}

// The temporary VisibleLayout lives until the end of the full expression, so the raw layout
// pointer is still valid while MeasuredBox reads it.
RectF VisibleBox(std::u16string_view text, const FontSetup& font, const RectF& rect,
                 const FormatValues& format)
{
    return gfx::cairo::MeasuredBox(LayOutVisible(text, font, rect, format).layout.get(), rect);
}

// Must run before the current point is set: cairo_clip consumes the current path, and the current
// point goes with it. Does nothing when the format doesn't clip to this rectangle.
void Clip(cairo_t* cr, const RectF& rect, const FormatValues& format)
{
    if (gfx::cairo::ClipsToRect(format, rect)) {
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        cairo_clip(cr);
    }
}

// Strokes the outlines with round joins, or fills them.
void Finish(cairo_t* cr, bool stroked)
{
    if (stroked) {
        cairo_set_line_width(cr, 3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else {
        // Under the even-odd rule an area enclosed twice stays empty, so a glyph outline added
        // twice would leave a hole instead of passing unnoticed.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
}

// Draws the whole text's layout, either as glyphs or as a path that Finish strokes or fills. A
// failed ASSERT leaves only this function, not the test; the surface is then blank and the
// caller's check of reference.Ink() stops the comparison.
void DrawReference(Surface& surface, const std::string& utf8, const FontSetup& font, const RectF& rect,
                   const FormatValues& format, bool outlined, bool stroked = true)
{
    GObjectPtr<PangoLayout> layout;
    ASSERT_EQ(gfx::cairo::LayOutUtf8(utf8, font, rect, format, &layout), gfx::Ok);
    cairo_t* cr = surface.cr.get();
    Clip(cr, rect, format);
    // Pango puts the layout's top left corner at the current point, so both the glyphs and the
    // path start from the rectangle's corner.
    cairo_move_to(cr, rect.x, rect.y);
    if (outlined) {
        pango_cairo_layout_path(cr, layout.get());
        Finish(cr, stroked);
    } else {
        pango_cairo_show_layout(cr, layout.get());
    }
}

// Has to stay step for step the same as DrawReference, with the layout from LayOutVisible as the
// one difference. Otherwise a mismatch in pixels would no longer point at the layout.
void DrawVisible(Surface& surface, std::u16string_view text, const FontSetup& font, const RectF& rect,
                 const FormatValues& format, bool outlined, bool stroked = true)
{
    const gfx::cairo::VisibleLayout layout = LayOutVisible(text, font, rect, format);
    cairo_t* cr = surface.cr.get();
    Clip(cr, rect, format);
    cairo_move_to(cr, rect.x, rect.y);
    if (outlined) {
        pango_cairo_layout_path(cr, layout.layout.get());
        Finish(cr, stroked);
    } else {
        pango_cairo_show_layout(cr, layout.layout.get());
    }
}

// What changes the rectangle of the draw, from the text's measured box.
struct Box {
    float widthBy = 0;  // added to the measured width
    float heightBy = 0;
    // Applied before widthBy: a measured width of 200 with a scale of 0.45 and widthBy 0 gives 90,
    // which forces wrapping or trimming.
    float widthScale = 1;
    // The scale and the additions are ignored then; the rectangle keeps its position but has no
    // width or height.
    bool unlimited = false;  // a zero rectangle
};

struct Case {
    // Becomes part of the gtest name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* what;
    const char16_t* text;
    const char16_t* face;
    int flags;
    int trimming;
    Box box;
    bool underline = false;
    bool italic = false;
};

class AsLaidOutWhole : public ::testing::TestWithParam<Case> {};

// Compares the two routes in three stages: the boxes without limits, the boxes inside a rectangle
// derived from that first measurement, and then the pixels, drawn and outlined. Last it checks
// that ShownText kept the complete text.
TEST_P(AsLaidOutWhole, GivesTheSamePixelsOutlinesAndBoxes)
{
    const Case& c = GetParam();
    // Set before either route lays out or draws, so that both rasterise in the same way.
    gfx::cairo::SetTextAntialias(CAIRO_ANTIALIAS_GRAY);
    const std::optional<FontSetup> font = Font(c.face, 40, c.italic, c.underline);
    ASSERT_TRUE(font.has_value());
    const FormatValues format{c.flags, c.trimming};
    const std::string utf8 = Utf8(c.text, format);

    const RectF measured = ReferenceBox(utf8, *font, {}, format);
    const RectF visibleMeasured = VisibleBox(c.text, *font, {}, format);
    // Exact equality of floats is intended here and below: the boxes must be the same, not merely
    // close.
    EXPECT_EQ(visibleMeasured.x, measured.x);
    EXPECT_EQ(visibleMeasured.y, measured.y);
    EXPECT_EQ(visibleMeasured.width, measured.width);
    EXPECT_EQ(visibleMeasured.height, measured.height);

    // The origin is off zero so that a route which ignores the rectangle's position gives shifted
    // pixels. With a measured box of 400 by 90, a scale of 0.5 and heightBy -30 the rectangle
    // becomes 200 by 60.
    const RectF rect = c.box.unlimited ? RectF{5, 3, 0, 0}
                                       : RectF{5, 3, measured.width * c.box.widthScale + c.box.widthBy,
                                               measured.height + c.box.heightBy};
    const RectF box = ReferenceBox(utf8, *font, rect, format);
    const RectF visibleBox = VisibleBox(c.text, *font, rect, format);
    EXPECT_EQ(visibleBox.x, box.x);
    EXPECT_EQ(visibleBox.y, box.y);
    EXPECT_EQ(visibleBox.width, box.width);
    EXPECT_EQ(visibleBox.height, box.height);

    // The 40 extra pixels leave room for the offset of 5 and 3, for half the stroke width and for
    // ink that overhangs the box. Both surfaces have this size, so anything beyond it is lost from
    // both alike.
    const int width = static_cast<int>(std::ceil(measured.width)) + 40;
    const int height = static_cast<int>(std::ceil(measured.height)) + 40;
    for (const bool outlined : {false, true}) {
        SCOPED_TRACE(outlined ? "outlined" : "drawn");
        Surface reference(width, height);
        Surface visible(width, height);
        DrawReference(reference, utf8, *font, rect, format, outlined);
        DrawVisible(visible, c.text, *font, rect, format, outlined);
        // Two blank surfaces would compare equal, so the reference must have drawn something
        // first.
        ASSERT_GT(reference.Ink(), 0u);
        EXPECT_TRUE(reference.Bytes() == visible.Bytes());
    }

    // Found paragraph by paragraph, all of an ordinary text shows.
    for (const RectF& in : {RectF{}, rect}) {
        // Starts as true, so the check below also proves that ShownText wrote the flag.
        bool cut = true;
        const std::u16string_view text = c.text;
        EXPECT_EQ(gfx::cairo::ShownText(W(text), text.size(), *font, in, format, &cut), utf8);
        EXPECT_FALSE(cut);
    }
}

// The braces in a row fill Box in order: width added, height added, width scale, unlimited. So {0,
// -30, 0.5f} means half the measured width and 30 pixels less height. Between them the texts break
// paragraphs with \n, \r\n, \r and U+2029, while U+2028 starts a new line inside a paragraph; the
// right-to-left rows matter because alignment and direction there can depend on the neighbouring
// lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsLaidOutWhole,
    ::testing::Values(
        Case{"chinese_line",
             u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香",
             u"宋体",
             kTextFormat,
             gfx::StringTrimmingWord,
             {}},
        Case{"latin_trailing_spaces",
             u"Now playing: Sunny Day  ",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {20, 10}},
        Case{"lines_of_mixed_heights",
             u"Sunny Day\n晴天 - 周杰伦\r\n\r\nabc\rdef\u2029end\n",
             u"微软雅黑",
             kTextFormat,
             gfx::StringTrimmingWord,
             {}},
        Case{"line_separator_inside_a_paragraph",
             u"one\u2028two  \u2028three",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {}},
        Case{"wrapping",
             u"Now playing: Sunny Day by Jay\nand then 稻香 by the same",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {0, 120, 0.45f}},
        Case{"height_trims_lines",
             u"one\ntwo three four five six\nseven",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {0, -30, 0.5f}},
        Case{"line_limit", u"one\ntwo\nthree", u"Arial", kLineLimit, gfx::StringTrimmingNone, {0, -30}},
        Case{"no_wrap_cut_at_words",
             u"Now playing: Sunny Day\nby Jay Chou and others",
             u"Arial",
             kNoWrap,
             gfx::StringTrimmingWord,
             {0, 0, 0.5f}},
        Case{"no_wrap_cut_at_characters",
             u"Now playing: Sunny Day\nby Jay",
             u"Arial",
             kNoWrap,
             gfx::StringTrimmingCharacter,
             {0, 0, 0.6f}},
        Case{"clipped_to_the_box",
             u"Now playing: Sunny Day\nby Jay",
             u"Arial",
             kClipped,
             gfx::StringTrimmingNone,
             {0, -20, 0.7f}},
        Case{"ellipsis",
             u"Now playing: Sunny Day\nsecond line",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingEllipsisWord,
             {0, -40, 0.6f}},
        Case{"right_to_left_under_a_wider_line",
             u"שלום עולם\nNow playing a much longer line\nمرحبا",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {}},
        Case{"right_to_left_without_limits",
             u"שלום עולם\nNow playing a much longer line\nمرحبا",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {0, 0, 1, true}},
        Case{"neutral_lines_take_the_direction_before",
             u"שלום עולם\n123 - 456!\nabc\n(789)",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {0, 0, 1, true}},
        Case{"right_to_left_wrapping",
             u"שלום עולם שלום עולם\nمرحبا بالعالم مرحبا",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {0, 80, 0.5f}},
        Case{"mixed_directions",
             u"Song: שלום עולם - Jay (2003)",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {}},
        Case{"tabs", u"Sunny\tDay\t晴天\nnext\tline", u"Arial", kTextFormat, gfx::StringTrimmingWord, {}},
        Case{"soft_hyphens_wrapping",
             u"Super\u00ADcali\u00ADfragilistic\u00ADexpiali\u00ADdocious",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {0, 80, 0.4f}},
        Case{"underline_and_italic",
             u"Sunny Day\n晴天 - 周杰伦",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {},
             true,
             true},
        Case{"empty_lines", u"\n\n晴天\n", u"Arial", kTextFormat, gfx::StringTrimmingWord, {0, 0, 1, true}},
        Case{"emoji_and_marks",
             u"e\u0301 a\u0308 \U0001F600 ok",
             u"Arial",
             kTextFormat,
             gfx::StringTrimmingWord,
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// What the image can show of a text far larger than any texture: the same as
// the whole text laid out, though only the part up to the horizon is laid out.
struct Large {
    const char* what;
    std::u16string text;
    int width, height;  // of the image
    int flags = kTextFormat;
    int trimming = gfx::StringTrimmingWord;
    float width_limit = 0;  // a rectangle this wide too (0: none)
    // Expected for the layout without limits, whatever width_limit says.
    bool cut = true;        // something is left out
};

// Nested calls build paragraphs: an inner Repeat of 30 plus a line break, repeated 250 times,
// gives 250 paragraphs of 30 copies each. Zero times gives an empty text.
std::u16string Repeat(std::u16string_view part, int times)
{
    std::u16string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

class LargerThanAnyTexture : public ::testing::TestWithParam<Large> {};

TEST_P(LargerThanAnyTexture, ShowsWhatTheWholeLayoutShows)
{
    const Large& c = GetParam();
    gfx::cairo::SetTextAntialias(CAIRO_ANTIALIAS_GRAY);
    const std::optional<FontSetup> font = Font(u"宋体", 40);
    ASSERT_TRUE(font.has_value());
    const FormatValues format{c.flags, c.trimming};
    const std::string utf8 = Utf8(c.text, format);
    const RectF measured = ReferenceBox(utf8, *font, {}, format);
    // May be smaller than the reference's box, since the text is only measured as far as it was
    // laid out. The third pair of rectangles below uses it to show that this doesn't change the
    // pixels.
    const RectF cutBox = VisibleBox(c.text, *font, {}, format);
    // The reference's rectangle, and the backend's: without limits; the
    // text's whole box for both; what a render does (the backend's own box
    // from its cut measurement, against the whole text's box); and a width.
    std::vector<std::pair<RectF, RectF>> rects = {
        {RectF{}, RectF{}},
        {RectF{1, 1, measured.width, measured.height}, RectF{1, 1, measured.width, measured.height}},
        {RectF{1, 1, measured.width, measured.height}, RectF{1, 1, cutBox.width, cutBox.height}},
    };
    // A height of 0 sets no limit downwards, so only the width makes the text wrap or, without
    // wrapping, trims its lines.
    if (c.width_limit > 0) rects.push_back({RectF{0, 0, c.width_limit, 0}, RectF{0, 0, c.width_limit, 0}});
    for (const auto& [referenceRect, rect] : rects) {
        for (const bool outlined : {false, true}) {
            SCOPED_TRACE(outlined ? "outlined" : "drawn");
            SCOPED_TRACE(testing::Message() << rect.width << " x " << rect.height);
            // Sized by the case rather than by the text. The image is the window through which
            // both layouts are seen, and whatever lies outside it may differ freely.
            Surface reference(c.width, c.height);
            Surface visible(c.width, c.height);
            // Filled: stroking the whole text's outlines would take long.
            DrawReference(reference, utf8, *font, referenceRect, format, outlined, false);
            DrawVisible(visible, c.text, *font, rect, format, outlined, false);
            ASSERT_GT(reference.Ink(), 0u);
            EXPECT_TRUE(reference.Bytes() == visible.Bytes());
        }
    }
    // Equal pixels alone would also come from laying out everything, so this checks that text was
    // really left out where the case expects it.
    EXPECT_EQ(LayOutVisible(c.text, *font, {}, format).cut, c.cut);
}

// Every image is 8192 pixels on one side, so it shows the text right up to the horizon: sideways
// for the long lines, downwards for the many paragraphs.
INSTANTIATE_TEST_SUITE_P(
    Cases, LargerThanAnyTexture,
    ::testing::Values(
        Large{"long_line", Repeat(u"正在播放: 晴天 - 周杰伦 | Sunny Day ", 600), 8192, 64},
        Large{"short_text_long_line_untrimmed", Repeat(u"Sunny Day by Jay Chou ", 300), 8192, 64, kTextFormat,
              gfx::StringTrimmingNone},
        Large{"many_lines", Repeat(u"line 晴天 a bit longer\n", 400), 400, 8192},
        Large{"long_lines_below_each_other", Repeat(Repeat(u"Sunny Day 晴天 ", 30) + u"\n", 250), 1200, 8192},
        Large{"wrapped_paragraphs", Repeat(Repeat(u"Sunny Day 晴天 ", 40) + u"\n", 60), 600, 8192,
              kTextFormat, gfx::StringTrimmingWord, 580, false},
        Large{"first_lines_of_long_paragraphs", Repeat(Repeat(u"Sunny Day 晴天 ", 20) + u"\n", 230), 600,
              8192, kNoWrap, gfx::StringTrimmingCharacter, 580}),
    [](const ::testing::TestParamInfo<Large>& info) { return std::string(info.param.what); });

// The work stays bounded by what can show: a paragraph is laid out only until
// it reaches past the largest texture, and paragraphs below it not at all.
TEST(VisibleLayout, LaysOutOnlyUpToTheHorizon)
{
    const std::optional<FontSetup> font = Font(u"Arial", 40);
    ASSERT_TRUE(font.has_value());
    const FormatValues format{kTextFormat, gfx::StringTrimmingWord};
    struct Input {
        const char* what;
        std::u16string text;
        RectF rect;
        // False for the zero-width characters: they add no width, so the box never gets there and
        // only the limit on characters can end the work.
        bool reachesTheHorizon;
    };
    const std::vector<Input> inputs = {
        {"a line of a million characters", Repeat(u"Sunny Day ", 100000), {}, true},
        {"the same, wrapped", Repeat(u"Sunny Day ", 100000), {0, 0, 500, 0}, true},
        {"a hundred thousand lines", Repeat(u"ab\n", 100000), {}, true},
        {"long lines below each other", Repeat(Repeat(u"Sunny ", 5000) + u"\n", 100), {}, true},
        {"zero-width characters", Repeat(u"\u200B", 1000000), {}, false},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.what);
        const gfx::cairo::VisibleLayout layout = LayOutVisible(input.text, *font, input.rect, format);
        EXPECT_TRUE(layout.cut);
        // 1 << 18 is 262144, about a quarter of the million characters in the first input.
        EXPECT_LE(pango_layout_get_character_count(layout.layout.get()), 1 << 18);
        // 8192 / 40 is 204 lines to fill the horizon at 40 pixels each; with 4 to spare the bound
        // is 208, against a hundred thousand lines in the text.
        EXPECT_LE(pango_layout_get_line_count(layout.layout.get()), 8192 / 40 + 4);
        if (input.reachesTheHorizon) {
            const RectF box = gfx::cairo::MeasuredBox(layout.layout.get(), input.rect);
            // The larger side counts, because one long line gets there sideways and a wrapped one
            // downwards.
            EXPECT_GE(std::max(box.width, box.height), 8192.0f);
            // At most 12288, so the layout may run past the horizon by no more than half of it.
            EXPECT_LE(std::max(box.width, box.height), 8192.0f * 1.5f);
        }
    }
}

// At the largest font a few thousand characters are tens of millions of
// pixels wide, beyond what Pango's coordinates hold: what shows is still
// found, and reaches just past the largest texture.
TEST(VisibleLayout, FindsTheHorizonBeyondPangosCoordinates)
{
    const std::optional<FontSetup> font = Font(u"宋体", 100000);
    ASSERT_TRUE(font.has_value());
    // The requested height of 100000 ends up as an em of 16384 pixels; the numbers below rest on
    // that.
    ASSERT_EQ(font->EmPixels(), 16384.0);
    const FormatValues format{kTextFormat, gfx::StringTrimmingWord};
    // 2000 ideographs of one em each are 32768000 pixels before counting spaces. Pango measures in
    // 1024ths of a pixel in an int, which ends near 2097151 pixels.
    const std::u16string text = Repeat(u"晴天 ", 1000);
    // Without limits the single line has to be cut sideways; at 40000 wide only two ideographs
    // (32768) fit a line, so the text grows downwards instead.
    for (const RectF& rect : {RectF{}, RectF{0, 0, 40000, 0}}) {
        const gfx::cairo::VisibleLayout layout = LayOutVisible(text, *font, rect, format);
        EXPECT_TRUE(layout.cut);
        const RectF box = gfx::cairo::MeasuredBox(layout.layout.get(), rect);
        if (rect.width == 0) {
            EXPECT_GE(box.width, 8192.0f);
            // Allows five ems past the horizon, 8192 + 81920 = 90112, since one character is
            // already twice as wide as the horizon.
            EXPECT_LE(box.width, 8192.0f + 5 * 16384.0f);
        }
        // Four of the 1000 repeats, at three characters each.
        EXPECT_LE(pango_layout_get_character_count(layout.layout.get()), 12);
    }
}

}  // namespace
