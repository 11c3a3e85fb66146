// Nothing of the text is clipped by the texture's edges: the overhang of
// italic glyphs, the outline around them and the underline all fit inside,
// since the measured box makes room for them. The texture must hold as much
// ink as the same drawing on a canvas with room all around. Each case writes
// its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "gfx/drawing_port.h"
#include "tests/source/source_fixture.h"
#include "tests/source/texture_picture.h"

namespace {

using test::Picture;

// Draws each case twice, once through a source with its settings stored as keys and once directly
// on the drawing port with a wide margin, and requires the same amount of ink from both. Ink is a
// sum over pixels, so the two pictures may differ in size and in where the text sits. The
// comparison holds only while both paths use the same font, colours, outline and placement, which
// is why they share the case and these constants. A software graphics device stands in for the
// host's so that the finished texture can be read back.
constexpr std::uint32_t kTextColour = 0xFFFFD040u;
// The top byte is 0 because the source gets the outline's alpha from outlineOpacity; the direct
// drawing puts in full alpha itself, which makes 0xFF203080.
constexpr std::uint32_t kOutlineColour = 0x00203080u;
constexpr float kOutlineSize = 6.0f;

struct Case {
    // Names both the test and its PNG, so it must be unique and, by GoogleTest's rule for
    // parameter names, hold only letters, digits and underscores.
    const char* what;
    const WCHAR* text;
    const WCHAR* face;
    bool italic;
    bool underline;
    bool outline;
    int fontSize;
};

class Unclipped : public test::SourceFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        InstallGraphics(&software);
    }

    Picture Render(const Case& c)
    {
        XElement* data = NewData();
        data->SetString(TEXT("font"), c.face);
        data->SetInt(TEXT("fontSize"), c.fontSize);
        data->SetInt(TEXT("color"), static_cast<int>(kTextColour));
        data->SetInt(TEXT("textOpacity"), 100);
        data->SetInt(TEXT("italic"), c.italic ? 1 : 0);
        data->SetInt(TEXT("underline"), c.underline ? 1 : 0);
        if (c.outline) {
            data->SetInt(TEXT("outline"), 1);
            data->SetFloat(TEXT("outlineSize"), kOutlineSize);
            data->SetInt(TEXT("outlineColor"), static_cast<int>(kOutlineColour));
            data->SetInt(TEXT("outlineOpacity"), 100);
        }
        ShowText(c.text);
        const test::SourcePtr source = NewSource(data);
        Refresh(*source);
        EXPECT_NE(source->GetTexture(), nullptr);
        return test::PictureOf(source->GetTexture());
    }

    SoftwareGraphics software;
};

// The same text drawn as the source draws it, through the drawing port, on a
// canvas with room all around (64 pixels, so that every pixel is rasterised
// as in the texture): all of its ink.
std::uint64_t UnclippedInk(const Case& c)
{
    gfx::Port& port = gfx::ActivePort();
    LOGFONTW description = {};
    description.lfHeight = c.fontSize;
    description.lfItalic = c.italic ? 1 : 0;
    description.lfUnderline = c.underline ? 1 : 0;
    description.lfQuality = ANTIALIASED_QUALITY;
    // lfFaceName holds 32 characters: 31 for the name at most, and the zeroed last one ends it.
    scpy_n(description.lfFaceName, c.face, 31);
    const std::unique_ptr<gfx::GdiFont> gdiFont = port.CreateGdiFont(description);
    const std::unique_ptr<gfx::Font> font = port.CreateFontFromGdiFont(*gdiFont);
    const std::unique_ptr<gfx::StringFormat> format = port.CreateStringFormat();
    format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox | gfx::StringFormatFlagsMeasureTrailingSpaces);
    format->SetTrimming(gfx::StringTrimmingWord);
    gfx::RectF box{};
    EXPECT_EQ(port.CreateMeasuringGraphics()->MeasureString(c.text, -1, font.get(), {}, format.get(), &box),
              gfx::Ok);
    constexpr float kRoom = 64.0f;
    const float outline = c.outline ? kOutlineSize : 0.0f;
    box.width += outline;
    // The text's height counts as at least the font size before the outline is added: at size 40
    // with an outline of 6 the box is 46 high or more.
    box.height = std::max(box.height, static_cast<float>(c.fontSize)) + outline;
    const std::unique_ptr<gfx::Image> image =
        port.CreateImage(static_cast<int>(box.width + 2 * kRoom), static_cast<int>(box.height + 2 * kRoom));
    gfx::Graphics& canvas = image->Canvas();
    canvas.Clear(0);
    canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    canvas.SetCompositingMode(gfx::CompositingMode::SourceOver);
    canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
    // With the outline of 6 the text starts 67 pixels in from the measured origin: 64 of margin
    // and 3 for the half of the pen that falls outside the path. Without one it starts 64 in.
    const gfx::RectF at{box.x + kRoom + outline / 2, box.y + kRoom + outline / 2, box.width, box.height};
    if (c.outline) {
        const std::unique_ptr<gfx::Path> path = port.CreatePath(gfx::FillMode::Alternate);
        EXPECT_EQ(path->AddString(c.text, -1, *font, at, *format), gfx::Ok);
        // The pen goes first so that the fill covers the inner half of its stroke; the other way
        // round the outline would eat into the letters.
        canvas.DrawPath(gfx::Pen{0xFF000000u | kOutlineColour, kOutlineSize, gfx::LineJoin::Round},
                        *path->Clone());
        canvas.FillPath(gfx::SolidBrush{kTextColour}, *path);
    } else {
        EXPECT_EQ(canvas.DrawString(c.text, -1, font.get(), at, format.get(), gfx::SolidBrush{kTextColour}),
                  gfx::Ok);
    }
    const std::uint8_t* pixels = image->Pixels();
    std::uint64_t ink = 0;
    // Four bytes a pixel with alpha last, so colour plays no part: a fully covered pixel adds 255
    // and an untouched one 0.
    for (int i = 0; i < image->Width() * image->Height(); ++i) ink += pixels[i * 4 + 3];
    return ink;
}

TEST_P(Unclipped, TheTextureHoldsAllOfTheInk)
{
    const Case& c = GetParam();
    const Picture picture = Render(c);
    // Saved before the checks, so a failing case leaves its picture to look at.
    test::SavePng(picture, std::string("unclipped_") + c.what);
    // Ends the case early when the texture is too narrow to be the rendered text, before the ink
    // is compared.
    ASSERT_GT(picture.width, 32);
    EXPECT_EQ(picture.Ink(), UnclippedInk(c));
}

// The three flags are italic, underline and outline in that order, followed by the font size.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unclipped,
    ::testing::Values(
        Case{"italic", TEXT("Sunny Day fff"), TEXT("Arial"), true, false, false, 40},
        Case{"italic_starting_with_a_descender", TEXT("jeff"), TEXT("Liberation Serif"), true, false, false,
             48},
        Case{"italic_underlined_outlined", TEXT("Sunny Day 晴天 fff"), TEXT("Arial"), true, true, true, 40},
        Case{"italic_chinese_outlined", TEXT("正在播放: 晴天 - 周杰伦"), TEXT("宋体"), true, true, true, 40},
        Case{"outlined", TEXT("Sunny Day gjpqy"), TEXT("Arial"), false, false, true, 40},
        Case{"underlined_outlined", TEXT("Sunny Day gjpqy"), TEXT("Arial"), false, true, true, 40},
        Case{"large_italic", TEXT("Wf"), TEXT("Liberation Serif"), true, true, false, 120}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
