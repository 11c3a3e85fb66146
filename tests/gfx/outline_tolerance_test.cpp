// The outline drawn from distances, and the fill from signed areas, against
// Cairo's round-join stroker and rasterizer, the reference: the same path,
// pen and fill on top, compared pixel by pixel in premultiplied bytes.
//
// The tolerance: a mean absolute difference of at most 1/255 per channel over
// the image; no channel off by more than 96/255; at most 2 % of the touched
// pixels (8 % for 12 px text) off by more than 32/255. The fill alone differs
// by up to 23/255, since Cairo's rasterizer counts coverage in 1/15 steps of
// height; the band's coverage comes from the distance along one axis, so a
// pixel where two bands meet in the corner of a gap narrower than a pixel gets
// the larger share where the stroker adds the areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/cairo/cairo_path.h"
#include "gfx/cairo/handles.h"
#include "gfx/cairo/outline_stroke.h"
#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfx::cairo::CairoPtr;
using gfx::cairo::SurfacePtr;
using gfxtest::Picture;

struct OutlineCase {
    const char* name;
    const char16_t* text;
    const char16_t* face;
    LONG height;
    LONG weight;
    bool italic;
    float width;
    std::uint32_t pen;
    std::uint32_t fill;
    double offShare = 0.02;  // of the touched pixels at most this share off by more than 32
    float overlap = 0;       // the text again, this far to the right: even-odd holes where they overlap
};

void PrintTo(const OutlineCase& c, std::ostream* out)
{
    *out << c.name;
}

// Premultiplied pixels as Cairo keeps them, 0xAARRGGBB.
struct Raster {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

void SetSource(cairo_t* cr, std::uint32_t argb)
{
    auto channel = [argb](int shift) { return ((argb >> shift) & 0xFF) / 255.0; };
    cairo_set_source_rgba(cr, channel(16), channel(8), channel(0), channel(24));
}

// The text source's outlined render of the case, stroked one way or the other.
Raster Render(const OutlineCase& c, bool exact)
{
    gfx::Port& port = gfx::ActivePort();
    const auto font = port.CreateFontFromLogfont(gfxtest::Logfont(c.face, c.height, c.weight, c.italic));
    const auto format = gfxtest::TextFormat();
    gfx::RectF box;
    EXPECT_EQ(port.CreateMeasuringGraphics()->MeasureString(c.text, -1, font.get(), {}, format.get(), &box),
              gfx::Ok);
    box.x = box.y = c.width / 2 + 2;
    const auto path = port.CreatePath(gfx::FillMode::Alternate);
    EXPECT_EQ(path->AddString(c.text, -1, *font, box, *format), gfx::Ok);
    if (c.overlap != 0) {
        EXPECT_EQ(
            path->AddString(c.text, -1, *font, {box.x + c.overlap, box.y, box.width, box.height}, *format),
            gfx::Ok);
        box.width += c.overlap;
    }
    const auto* outlines = dynamic_cast<const gfx::cairo::CairoPath*>(path.get());
    EXPECT_NE(outlines, nullptr);

    Raster raster{static_cast<int>(box.width + c.width) + 8, static_cast<int>(box.height + c.width) + 8, {}};
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.width, raster.height));
    CairoPtr cr(cairo_create(surface.get()));
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_GRAY);
    const gfx::cairo::Contours& contours = *outlines->Flattened(cairo_get_tolerance(cr.get()));
    SetSource(cr.get(), c.pen);
    const double width = c.width > 0 ? c.width : 1.0;
    if (exact) {
        outlines->AppendTo(cr.get(), gfx::cairo::CairoPath::Use::Stroke);
        gfx::cairo::StrokeExactly(cr.get(), width);
    } else {
        EXPECT_TRUE(gfx::cairo::StrokeByDistance(cr.get(), contours, width));
    }
    SetSource(cr.get(), c.fill);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
    if (exact) {
        outlines->AppendTo(cr.get(), gfx::cairo::CairoPath::Use::Fill);
        cairo_fill(cr.get());
    } else {
        EXPECT_TRUE(gfx::cairo::FillByCoverage(
            cr.get(), contours, [&] { outlines->AppendTo(cr.get(), gfx::cairo::CairoPath::Use::Fill); }));
    }
    cairo_surface_flush(surface.get());
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    raster.pixels.assign(data, data + static_cast<std::size_t>(raster.width) * raster.height);
    return raster;
}

Picture Straight(const Raster& raster)
{
    Picture picture{raster.width, raster.height, {}};
    for (const std::uint32_t p : raster.pixels) {
        const std::uint32_t a = p >> 24;
        auto channel = [&](int shift) {
            return a == 0 ? 0u : std::min(255u, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
        };
        picture.pixels.push_back((a << 24) | channel(16) | channel(8) | channel(0));
    }
    return picture;
}

struct Difference {
    double mean = 0;       // over every channel of every pixel
    double inkedMean = 0;  // over the pixels either render touched
    int largest = 0;
    double share32 = 0;  // of the touched pixels, off by more than 32 in a channel
};

Difference Compare(const Raster& a, const Raster& b)
{
    Difference d;
    std::uint64_t sum = 0, touched = 0, over8 = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int delta = std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                       static_cast<int>((b.pixels[i] >> shift) & 0xFF));
            sum += delta;
            worst = std::max(worst, delta);
        }
        if (a.pixels[i] != 0 || b.pixels[i] != 0) ++touched;
        if (worst > 32) ++over8;
        d.largest = std::max(d.largest, worst);
    }
    d.mean = static_cast<double>(sum) / (a.pixels.size() * 4.0);
    d.inkedMean = touched ? static_cast<double>(sum) / (touched * 4.0) : 0;
    d.share32 = touched ? static_cast<double>(over8) / touched : 0;
    return d;
}

class OutlineTolerance : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineTolerance, DrawnFromDistancesItLooksLikeTheStroke)
{
    const OutlineCase& c = GetParam();
    const Raster exact = Render(c, true);
    const Raster fast = Render(c, false);
    ASSERT_EQ(exact.pixels.size(), fast.pixels.size());
    const Difference d = Compare(exact, fast);
    gfxtest::WritePng(Straight(exact), std::string("outline_") + c.name + "_stroker");
    gfxtest::WritePng(Straight(fast), std::string("outline_") + c.name + "_distance");
    const std::string figures = "mean " + std::to_string(d.mean) + ", inked mean " +
                                std::to_string(d.inkedMean) + ", largest " + std::to_string(d.largest) +
                                ", off by more than 32: " + std::to_string(d.share32 * 100) +
                                " % of the touched pixels";
    RecordProperty("figures", figures);
    SCOPED_TRACE(figures);
    EXPECT_LE(d.mean, 1.0) << "mean absolute difference per channel, in 1/255";
    EXPECT_LE(d.largest, 96);
    EXPECT_LE(d.share32, c.offShare);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlineTolerance,
                         ::testing::Values(OutlineCase{"typical", u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香",
                                                       u"宋体", 40, 0, false, 2.0f, 0xFF000000, 0xFFFFFFFF},
                                           OutlineCase{"latin_bold", u"Outline 42 & WAVE fig.", u"Arial", 40,
                                                       FW_BOLD, false, 4.0f, 0xFFFF0000, 0xFF0000FF},
                                           OutlineCase{"italic", u"Italic slant: Wavy “quotes”", u"Arial", 36,
                                                       0, true, 3.0f, 0xFF203040, 0xFFFFE0A0},
                                           OutlineCase{"dense_cjk", u"龘齉 微软雅黑 鬱", u"微软雅黑", 60,
                                                       FW_BOLD, false, 8.0f, 0xFF8000FF, 0xFFFFFFFF},
                                           OutlineCase{"small", u"small text 小字 12px", u"宋体", 12, 0,
                                                       false, 1.0f, 0xFF000000, 0xFFFFFFFF, 0.08},
                                           OutlineCase{"thin_pen", u"Thin pen 细线", u"黑体", 40, 0, false,
                                                       0.0f, 0xFF000000, 0xFFFFFFFF},
                                           OutlineCase{"wide_pen", u"Wide 宽", u"Arial", 48, FW_BOLD, false,
                                                       20.0f, 0xFF00A000, 0xFFFFFFFF},
                                           OutlineCase{"overlapping", u"OO 回回", u"Arial", 40, FW_BOLD,
                                                       false, 2.0f, 0xFF000000, 0xFF00C0FF, 0.02, 6.0f},
                                           OutlineCase{"fillonly", u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香",
                                                       u"宋体", 40, 0, false, 2.0f, 0x00000000, 0xFFFFFFFF},
                                           OutlineCase{"translucent", u"Half 半透明 see-through", u"黑体", 40,
                                                       0, false, 4.0f, 0x99FF8000, 0x80FFFFFF}),
                         [](const ::testing::TestParamInfo<OutlineCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
