// Renders through the platform's drawing backend into the host's software
// textures, judged by pixel properties (never by exact glyphs). Each case also
// writes its picture as a PNG beside the test binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "source/texture_rules.h"
#include "tests/source/source_fixture.h"
#include "tests/source/texture_picture.h"

namespace {

using test::Picture;

class SourcePixels : public test::SourceFixture {
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        InstallGraphics(&software);
    }

    // The source's texture after rendering `text` with these settings.
    Picture Render(const WCHAR* text, const std::function<void(XElement*)>& settings = {})
    {
        XElement* data = NewData();
        data->SetInt(TEXT("color"), static_cast<int>(0xFF3366CCu));
        if (settings) settings(data);
        ShowText(text);
        const test::SourcePtr source = NewSource(data);
        Refresh(*source);
        EXPECT_NE(source->GetTexture(), nullptr);
        Picture picture = test::PictureOf(source->GetTexture());
        EXPECT_EQ(picture.width, source->GetTextureSize().width);
        EXPECT_EQ(picture.height, source->GetTextureSize().height);
        return picture;
    }

    static size_t Count(const Picture& picture, const std::function<bool(std::uint32_t)>& test)
    {
        return static_cast<size_t>(std::count_if(picture.pixels.begin(), picture.pixels.end(), test));
    }

    SoftwareGraphics software;
};

TEST_F(SourcePixels, EmptyTextIsAWhollyTransparentImageOfTheFontsHeight)
{
    const Picture picture = Render(TEXT(""), [](XElement* data) {
        data->SetInt(TEXT("backgroundOpacity"), 100);
        data->SetInt(TEXT("backgroundColor"), 0x00FF0000);
    });
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 40);
    EXPECT_EQ(Count(picture, [](std::uint32_t p) { return Picture::Alpha(p) != 0; }), 0u);
}

TEST_F(SourcePixels, PlainTextCarriesTheTextColourUnderTheTextAlpha)
{
    const Picture picture = Render(TEXT("Song request: Hello 123"), [](XElement* data) {
        data->SetInt(TEXT("textOpacity"), 60);  // alpha 153
    });
    test::SavePng(picture, "plain");
    EXPECT_GT(picture.width, 200);
    size_t inked = 0;
    size_t full = 0;
    for (std::uint32_t p : picture.pixels) {
        const std::uint32_t a = Picture::Alpha(p);
        ASSERT_LE(a, 153u);
        if (a == 0) continue;
        ++inked;
        if (a == 153) ++full;
        // Straight alpha: the colour is the text's wherever there is ink, up
        // to what un-premultiplying an 8-bit value can lose at that alpha.
        if (a >= 32) {
            const int tolerance = static_cast<int>(255 / a) + 1;
            EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x33, tolerance);
            EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x66, tolerance);
            EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xCC, tolerance);
        }
    }
    EXPECT_GT(inked, 500u);
    EXPECT_GT(full, 100u) << "glyph stems are fully covered";
}

TEST_F(SourcePixels, TheBackgroundFillsTheImageOrOnlyTheBox)
{
    // Font sizes for which the text's box is, or is not, smaller than the
    // image, found by measuring as the render does.
    bool sawWhole = false;
    bool sawBoxOnly = false;
    for (int fontSize = 30; fontSize <= 60 && !(sawWhole && sawBoxOnly); ++fontSize) {
        gfx::Port& port = gfx::ActivePort();
        LOGFONTW description = {};
        description.lfHeight = fontSize;
        description.lfQuality = ANTIALIASED_QUALITY;
        scpy_n(description.lfFaceName, TEXT("宋体"), 31);
        const auto gdiFont = port.CreateGdiFont(description);
        ASSERT_NE(gdiFont, nullptr);
        const auto font = port.CreateFontFromGdiFont(*gdiFont);
        const auto format = port.CreateStringFormat();
        format->SetFlags(0x804);
        format->SetTrimming(gfx::StringTrimmingWord);
        const auto measuring = port.CreateMeasuringGraphics();
        measuring->SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        const WCHAR* text = TEXT("背景 Background");
        gfx::RectF box;
        ASSERT_EQ(measuring->MeasureString(text, -1, font.get(), {}, format.get(), &box), gfx::Ok);
        const texture_rules::ImageSize size = texture_rules::FitImageSize(box, fontSize);
        const bool boxOnly = texture_rules::BackgroundFillsBoxOnly(size, box);
        // A whole row or column outside the box shows the partial fill.
        const bool rowOutside = box.height <= static_cast<float>(size.height - 1);
        const bool columnOutside = box.width <= static_cast<float>(size.width - 1);
        if (boxOnly ? (sawBoxOnly || !(rowOutside || columnOutside)) : sawWhole) continue;
        SCOPED_TRACE(testing::Message() << "fontSize " << fontSize << ", box " << box.width << "x"
                                        << box.height << ", image " << size.width << "x" << size.height);

        const Picture picture = Render(text, [fontSize](XElement* data) {
            data->SetInt(TEXT("fontSize"), fontSize);
            data->SetInt(TEXT("backgroundOpacity"), 50);  // alpha 127
            data->SetInt(TEXT("backgroundColor"), static_cast<int>(0xFF204060u));
        });
        ASSERT_EQ(picture.width, size.width);
        ASSERT_EQ(picture.height, size.height);
        EXPECT_EQ(picture.At(0, 0), 0x7F204060u) << "inside the box: the background";
        const int lastX = picture.width - 1;
        const int lastY = picture.height - 1;
        if (boxOnly) {
            sawBoxOnly = true;
            test::SavePng(picture, "background_box_only");
            if (rowOutside) {
                EXPECT_EQ(picture.At(0, lastY), 0u) << "below the box: transparent";
            }
            if (columnOutside) {
                EXPECT_EQ(picture.At(lastX, 0), 0u) << "right of the box: transparent";
            }
        } else {
            sawWhole = true;
            test::SavePng(picture, "background_whole");
            EXPECT_EQ(picture.At(lastX, lastY), 0x7F204060u) << "the whole image is the background";
            EXPECT_EQ(picture.At(0, lastY), 0x7F204060u);
            // At opacity 0 the background keeps its colour: a host that
            // filters the texture blends the text's edges with it, not black.
            const Picture clear = Render(text, [fontSize](XElement* data) {
                data->SetInt(TEXT("fontSize"), fontSize);
                data->SetInt(TEXT("backgroundOpacity"), 0);
                data->SetInt(TEXT("backgroundColor"), static_cast<int>(0xFF204060u));
            });
            EXPECT_EQ(clear.At(lastX, lastY), 0x00204060u);
            EXPECT_EQ(clear.At(0, 0), 0x00204060u);
        }
    }
    EXPECT_TRUE(sawWhole);
    EXPECT_TRUE(sawBoxOnly);
}

TEST_F(SourcePixels, HalfTransparentTextBlendsIntoAnOpaqueBackground)
{
    // Red at 50 % over opaque white: drawn over what lies below, the text
    // mixes with the background and leaves it opaque; copied in, it would
    // punch half-transparent holes into it.
    const Picture picture = Render(TEXT("Blend 混合"), [](XElement* data) {
        data->SetInt(TEXT("fontSize"), 48);
        data->SetInt(TEXT("color"), 0x00FF0000);
        data->SetInt(TEXT("textOpacity"), 50);
        data->SetInt(TEXT("backgroundColor"), 0x00FFFFFF);
        data->SetInt(TEXT("backgroundOpacity"), 100);
    });
    test::SavePng(picture, "blended");
    size_t tinted = 0;
    size_t halfRed = 0;
    for (std::uint32_t p : picture.pixels) {
        const std::uint32_t green = (p >> 8) & 0xFF;
        if (green >= 0xF0) continue;  // background, or hardly touched by the text
        ++tinted;
        EXPECT_EQ(Picture::Alpha(p), 255u) << std::hex << p;
        EXPECT_EQ((p >> 16) & 0xFF, 0xFFu) << std::hex << p;
        EXPECT_GE(green, 0x7Eu) << "never more than half the text's colour: " << std::hex << p;
        if (green <= 0x81) ++halfRed;
    }
    EXPECT_GT(tinted, 300u);
    EXPECT_GT(halfRed, 50u) << "glyph stems are half red, half white";
}

TEST_F(SourcePixels, AnOutlinedLineCarriesTheOutlineAndTheTextColour)
{
    const Picture picture = Render(TEXT("Outline 描边"), [](XElement* data) {
        data->SetInt(TEXT("fontSize"), 60);
        data->SetInt(TEXT("outline"), 1);
        data->SetFloat(TEXT("outlineSize"), 6.0f);
        data->SetInt(TEXT("outlineColor"), 0x0000FF00);
        data->SetInt(TEXT("color"), static_cast<int>(0xFFFF0000u));
    });
    test::SavePng(picture, "outlined");
    const size_t green = Count(
        picture, [](std::uint32_t p) { return Picture::Alpha(p) == 255 && Picture::Rgb(p) == 0x00FF00u; });
    const size_t red = Count(
        picture, [](std::uint32_t p) { return Picture::Alpha(p) == 255 && Picture::Rgb(p) == 0xFF0000u; });
    EXPECT_GT(green, 300u);
    EXPECT_GT(red, 300u);
    // The outline's alpha is the combined opacity's: 10 with 100 gives 22.
    const Picture faint = Render(TEXT("Outline"), [](XElement* data) {
        data->SetInt(TEXT("fontSize"), 60);
        data->SetInt(TEXT("outline"), 1);
        data->SetFloat(TEXT("outlineSize"), 6.0f);
        data->SetInt(TEXT("outlineOpacity"), 10);
        data->SetInt(TEXT("outlineColor"), 0x0000FF00);
        data->SetInt(TEXT("color"), static_cast<int>(0xFFFF0000u));
    });
    const size_t faintGreen = Count(faint, [](std::uint32_t p) {
        return Picture::Alpha(p) > 0 && ((p >> 8) & 0xFF) > 0xF0 && ((p >> 16) & 0xFF) < 0x10;
    });
    EXPECT_GT(faintGreen, 100u);
    // Pure outline is never more opaque than that; the edges where the red
    // fill lies over it mix in red.
    EXPECT_EQ(Count(faint,
                    [](std::uint32_t p) {
                        return Picture::Alpha(p) > 24 && ((p >> 16) & 0xFF) < 0x10 &&
                               ((p >> 8) & 0xFF) > 0xF0;
                    }),
              0u);
}

TEST_F(SourcePixels, BoldAndChineseLinesRenderGlyphs)
{
    const Picture regular = Render(TEXT("点歌成功 Bold"));
    const Picture bold = Render(TEXT("点歌成功 Bold"), [](XElement* data) { data->SetInt(TEXT("bold"), 1); });
    test::SavePng(regular, "cjk");
    test::SavePng(bold, "cjk_bold");
    // Four CJK characters at 40 pixels and a Latin word.
    EXPECT_GT(regular.width, 4 * 30);
    EXPECT_GT(regular.Ink(), 255u * 800u);
    EXPECT_GT(bold.Ink(), regular.Ink() + regular.Ink() / 10) << "bold lays more ink";
}

TEST_F(SourcePixels, TheSpriteIsDrawnScaledIntoTheFrame)
{
    ASSERT_TRUE(software.ResizeFrame(256, 128));
    XElement* data = NewData();
    data->SetInt(TEXT("backgroundOpacity"), 100);
    data->SetInt(TEXT("backgroundColor"), 0x00FFFFFF);
    ShowText(TEXT("Scaled"));
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    const auto [w, h] = source->GetTextureSize();
    source->Draw({8, 4}, {16, 16});  // half the base size of 32 x 32
    const SoftwareGraphics::Sprite sprite = software.LastSprite();
    EXPECT_EQ(sprite.x2, 8.0f + static_cast<float>(w) * 0.5f);
    EXPECT_EQ(sprite.y2, 4.0f + static_cast<float>(h) * 0.5f);
    EXPECT_EQ(software.FramePixel(8, 4) >> 24, 255u) << "the background reached the frame";
    EXPECT_EQ(software.FramePixel(7, 4), 0u);
    EXPECT_EQ(software.FramePixel(8 + w / 2 + 1, 4), 0u);
}

}  // namespace

// The lyrics view keeps within its box: a lyric line longer than the base
// width is cut there, on its own line, with an ellipsis; the classic line and
// the other views are laid out whole.
TEST_F(SourcePixels, ALongLyricLineIsCutAtTheLyricsViewsBox)
{
    std::u16string lyric;
    while (lyric.size() < 3000) lyric += u"把心事折成纸船放进河流 ";
    const std::u16string text = lyric + u"\n下一句";
    {
        STATE_LOCK();
        Views.Apply(reinterpret_cast<const WCHAR*>((u"lyrics|" + text).c_str()));
        Views.Apply(reinterpret_cast<const WCHAR*>((u"next|" + text).c_str()));
    }
    const struct {
        const char* what;
        const WCHAR* view;
        bool cut;
    } cases[] = {{"lyrics", TEXT("lyrics"), true}, {"queue", TEXT("next"), false}, {"line", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = Render(reinterpret_cast<const WCHAR*>(text.c_str()), [&c](XElement* data) {
            if (c.view != nullptr) data->SetString(TEXT("view"), c.view);
            data->SetFloat(TEXT("baseSizeCX"), 1200.0f);
            data->SetFloat(TEXT("baseSizeCY"), 120.0f);
        });
        test::SavePng(picture, std::string("long_lyric_") + c.what);
        if (c.cut) {
            EXPECT_LE(picture.width, 1200);
            EXPECT_GT(picture.width, 1000) << "cut at the box, not before";
            EXPECT_LT(picture.height, 150) << "two lines, no more";
        } else {
            EXPECT_EQ(picture.width, texture_rules::kMaximumSide);
        }
    }
}
