// What a source draws with: every key LoadSettings reads, with nothing stored
// (each reader's own default) and with a distinct value stored under each,
// judged by what reaches the drawing port and the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "source/texture_rules.h"
#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;
using test::Utf8;

class SourceSettings : public SourceFixture {
protected:
    // The calls from the image on.
    std::vector<std::string> CallsFromImage() const
    {
        const auto image = std::find_if(script.calls.begin(), script.calls.end(),
                                        [](const std::string& c) { return c.rfind("CreateImage", 0) == 0; });
        return {image, script.calls.end()};
    }
    const test::RecordingGraphics::Sprite& DrawnSprite(MirovanMusicImage& source, Vect2 pos, Vect2 size)
    {
        graphics.sprites.clear();
        source.Draw(pos, size);
        EXPECT_EQ(graphics.sprites.size(), 1u);
        if (graphics.sprites.empty()) graphics.sprites.push_back({});
        return graphics.sprites.back();
    }

    fake::PortScript script;
    fake::Port port{script};
    gfx::ScopedPort scoped{port};
};

TEST_F(SourceSettings, WithNothingStoredTheRenderTakesItsOwnDefaults)
{
    script.measuredBox = {0, 0, 100, 50};
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);

    // font 宋体, fontSize 40, bold, italic and underline 0.
    ASSERT_EQ(script.fontsRequested.size(), 1u);
    const LOGFONTW& font = script.fontsRequested[0];
    EXPECT_EQ(Utf8(font.lfFaceName), "宋体");
    EXPECT_EQ(font.lfHeight, 40);
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    // backgroundColor 0xFF000000 at backgroundOpacity 0; no outline; the text
    // in color 0xFFFF9000 at textOpacity 100.
    EXPECT_EQ(CallsFromImage(), (std::vector<std::string>{
                                    "CreateImage 100x50",
                                    "Clear 0x00000000",
                                    "SetTextRenderingHint 4",
                                    "SetCompositingMode 0",
                                    "SetSmoothingMode 4",
                                    "DrawString 点歌 Hello at 0,0 100x50 in 0xFFFF9000",
                                }));
    // baseSizeCX and baseSizeCY 32: a box of 64 x 96 scales by 2 and 3.
    const auto& sprite = DrawnSprite(*source, {10, 20}, {64, 96});
    EXPECT_EQ(sprite.x2, 10.0f + 100 * 2);
    EXPECT_EQ(sprite.y2, 20.0f + 50 * 3);
}

TEST_F(SourceSettings, AnOutlineAloneTakesTheRendersOutlineDefaults)
{
    // outlineColor 0xFF000000 (not the message's 0xFF808080), outlineOpacity
    // 100, outlineSize 2.0.
    script.measuredBox = {0, 0, 100, 50};
    XElement* data = NewData();
    data->SetInt(TEXT("outline"), 1);
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    EXPECT_EQ(CallsFromImage(), (std::vector<std::string>{
                                    "CreateImage 102x52",
                                    "Clear 0x00000000",
                                    "SetTextRenderingHint 4",
                                    "SetCompositingMode 0",
                                    "SetSmoothingMode 4",
                                    "AddPathString 点歌 Hello at 1,1 102x52",
                                    "DrawPath 0xFF000000 width 2 join round",
                                    "FillPath 0xFFFF9000 alternate",
                                }));
}

TEST_F(SourceSettings, EveryKeyTheRenderReadsIsUsedAsStored)
{
    // One distinct value under each of the 15 keys.
    script.measuredBox = {0, 0, 100, 50};
    XElement* data = NewData();
    data->SetString(TEXT("font"), TEXT("黑体"));
    data->SetInt(TEXT("fontSize"), 55);
    data->SetInt(TEXT("color"), 0x00123456);
    data->SetInt(TEXT("textOpacity"), 50);
    data->SetInt(TEXT("backgroundColor"), 0x00654321);
    data->SetInt(TEXT("backgroundOpacity"), 30);
    data->SetInt(TEXT("bold"), 3);
    data->SetInt(TEXT("italic"), 1);
    data->SetInt(TEXT("underline"), 1);
    data->SetInt(TEXT("outline"), 1);
    data->SetInt(TEXT("outlineColor"), 0x000A0B0C);
    data->SetInt(TEXT("outlineOpacity"), 80);
    data->SetFloat(TEXT("outlineSize"), 3.5f);
    data->SetFloat(TEXT("baseSizeCX"), 80.0f);
    data->SetFloat(TEXT("baseSizeCY"), 20.0f);
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);

    ASSERT_EQ(script.fontsRequested.size(), 1u);
    const LOGFONTW& font = script.fontsRequested[0];
    EXPECT_EQ(Utf8(font.lfFaceName), "黑体");
    EXPECT_EQ(font.lfHeight, 55);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1);
    // The box grows by the outline to 103.5 x 53.5 and its height to the font
    // (55): an image of 104 x 56, the background in the box alone (alpha 76),
    // the path half an outline in, the pen at the combined opacity 39
    // (alpha 99) and the text at alpha 127.
    EXPECT_EQ(CallsFromImage(), (std::vector<std::string>{
                                    "CreateImage 104x56",
                                    "Clear 0x00000000",
                                    "FillRectangle 0x4C654321 at 0,0 103.5x55",
                                    "SetTextRenderingHint 4",
                                    "SetCompositingMode 0",
                                    "SetSmoothingMode 4",
                                    "AddPathString 点歌 Hello at 1.75,1.75 103.5x55",
                                    "DrawPath 0x630A0B0C width 3.5 join round",
                                    "FillPath 0x7F123456 alternate",
                                }));
    // The base size 80 x 20: a box of 160 x 30 scales by 2 and 1.5.
    const auto& sprite = DrawnSprite(*source, {10, 20}, {160, 30});
    EXPECT_EQ(sprite.x, 10.0f);
    EXPECT_EQ(sprite.y, 20.0f);
    EXPECT_EQ(sprite.x2, 10.0f + 104 * 2);
    EXPECT_EQ(sprite.y2, 20.0f + 56 * 1.5f);
    EXPECT_EQ(source->GetBaseSize().x, 80.0f);
    EXPECT_EQ(source->GetBaseSize().y, 20.0f);
}

TEST_F(SourceSettings, TheImageSizeCutsFractionsAboveOneHalf)
{
    // Rounding would give 101 (then 102) and 51 (then 52).
    script.measuredBox = {0, 0, 100.7f, 50.9f};
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    EXPECT_EQ(source->GetTextureSize().width, 100);
    EXPECT_EQ(source->GetTextureSize().height, 50);
    const std::vector<std::string> calls = CallsFromImage();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "CreateImage 100x50");
    // Smaller than the box it was cut from: cleared wholly, no rectangle.
    EXPECT_EQ(calls[1], "Clear 0x00000000");
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("FillRectangle", 0) == 0; }),
              0);
}

}  // namespace

// A font size or an outline beyond what the form lets a user choose draws at
// the form's limit; the stored value and the fields stay as stored.
TEST(DrawnLimits, FontSizeAndOutlineAreKeptWithinTheFormsLimits)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int stored;
        int drawn;
    } fonts[] = {{40, 40},     {4096, 4096},       {4097, 4096},
                 {8192, 4096}, {2147483647, 4096}, {0, 0},
                 {-50, -50},   {-4097, -4096},     {-2147483647 - 1, -4096}};
    for (const auto& c : fonts) EXPECT_EQ(texture_rules::DrawnFontSize(c.stored), c.drawn) << c.stored;
    const struct {
        float stored;
        float drawn;
    } outlines[] = {{2.0f, 2.0f},    {100.0f, 100.0f}, {100.5f, 100.0f}, {6553.0f, 100.0f},
                    {1e30f, 100.0f}, {0.0f, 0.0f},     {-3.0f, 0.0f},    {nan, 0.0f}};
    for (const auto& c : outlines) EXPECT_EQ(texture_rules::DrawnOutlineSize(c.stored), c.drawn) << c.stored;
}

TEST_F(SourceSettings, StoredValuesBeyondTheFormsLimitsDrawAtTheLimits)
{
    script.measuredBox = {0, 0, 100, 50};
    XElement* data = NewData();
    data->SetInt(TEXT("fontSize"), 8192);
    data->SetInt(TEXT("outline"), 1);
    data->SetFloat(TEXT("outlineSize"), 1000.0f);
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);

    ASSERT_EQ(script.fontsRequested.size(), 1u);
    EXPECT_EQ(script.fontsRequested[0].lfHeight, 4096);
    // The box grows by the outline's limit, 100, to 200 x 150, and its height
    // to the font (4096).
    const std::vector<std::string> calls = CallsFromImage();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "CreateImage 200x4096");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawPath 0xFF000000 width 100 join round"), calls.end());
    EXPECT_EQ(source->GetFontSize(), 8192) << "the field keeps the stored value";
    EXPECT_EQ(data->GetInt(TEXT("fontSize")), 8192);
    EXPECT_EQ(data->GetFloat(TEXT("outlineSize")), 1000.0f);
}
