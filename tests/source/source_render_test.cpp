// The render's steps, through a scripted drawing port: what is measured,
// drawn and handed to the host, and what is reported.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;

// Checks the render step by step: the port writes its calls into the script as strings, and the
// host's recorder logs what happens to textures. A refresh asks for a font, prepares the string
// format, measures the text, derives the image size, paints background and text, and hands the
// image to the host. The tests compare whole call sequences, so a missing, extra or reordered step
// fails them. Failure cases set a status or withhold a resource in the script, then check how far
// the render went and which texture the source still has.
class SourceRender : public SourceFixture {
protected:
    fake::PortScript script;
    fake::Port port{script};
    gfx::ScopedPort scoped{port};

    // The drawing calls after the image was made.
    std::vector<std::string> CallsFromImage() const
    {
        // Skips the format and measuring calls that come before the image. The result is empty if
        // no image was requested, and it runs on through later renders, so a test with more than
        // one render clears the calls first.
        const auto image = std::find_if(script.calls.begin(), script.calls.end(),
                                        [](const std::string& c) { return c.rfind("CreateImage", 0) == 0; });
        return {image, script.calls.end()};
    }
    // Formats a colour as the port writes it, so that expected strings can be built from numbers.
    static std::string Argb(std::uint32_t argb) { return fake::Hex(argb); }
};

TEST_F(SourceRender, FirstRenderCreatesTheTextureFromTheImage)
{
    script.measuredBox = {0, 0, 100.3f, 45.6f};
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);

    EXPECT_EQ(graphics.journal.events,
              std::vector<std::string>{"CreateTexture #1 100x46 format 6 mipmaps 0 static 0"});
    EXPECT_EQ(source->GetTexture(), graphics.last);
    EXPECT_EQ(source->GetTextureSize().width, 100);
    EXPECT_EQ(source->GetTextureSize().height, 46);
    EXPECT_FALSE(TextChanged);
    EXPECT_EQ(script.measuredTexts, std::vector<std::string>{"点歌 Hello"});
    // Taller than the box: cleared to transparent, then the box is filled.
    EXPECT_EQ(CallsFromImage(), (std::vector<std::string>{
                                    "CreateImage 100x46",
                                    "Clear 0x00000000",
                                    "FillRectangle " + Argb(0x00000000u) + " at 0,0 100.3x45.6",
                                    "SetTextRenderingHint 4",
                                    "SetCompositingMode 0",
                                    "SetSmoothingMode 4",
                                    "DrawString 点歌 Hello at 0,0 100.3x45.6 in 0xFFFF9000",
                                }));
}

TEST_F(SourceRender, TheStringFormatIsTypographicWithWordTrimming)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    EXPECT_EQ(script.calls[0], "SetFlags " + std::to_string(0x804));
    EXPECT_EQ(script.calls[1], "SetTrimming 2");
    // The measuring surface renders anti-aliased text.
    EXPECT_EQ(script.calls[2], "SetTextRenderingHint 4");
}

TEST_F(SourceRender, SameSizeReplacesThePixelsNewSizeReplacesTheTexture)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    ShowText(TEXT("second line"));
    Refresh(*source);
    script.measuredBox = {0, 0, 300, 60};
    ShowText(TEXT("a longer third line"));
    Refresh(*source);

    EXPECT_EQ(graphics.journal.events, (std::vector<std::string>{
                                           "CreateTexture #1 100x50 format 6 mipmaps 0 static 0",
                                           "SetImage #1 format 9 pitch 400",
                                           "Destroy #1",
                                           "CreateTexture #2 300x60 format 6 mipmaps 0 static 0",
                                       }));
    EXPECT_EQ(source->GetTextureSize().width, 300);
}

TEST_F(SourceRender, EmptyTextIsNeitherMeasuredNorDrawnAndTransparent)
{
    for (const int fontSize : {40, 41, 20}) {
        SCOPED_TRACE(fontSize);
        script.calls.clear();
        script.measuredTexts.clear();
        ShowText(TEXT(""));
        XElement* data = NewData();
        data->SetInt(TEXT("fontSize"), fontSize);
        data->SetInt(TEXT("backgroundOpacity"), 100);
        data->SetInt(TEXT("backgroundColor"), 0x123456);
        data->SetInt(TEXT("outline"), 1);
        const test::SourcePtr source = NewSource(data);
        Refresh(*source);
        EXPECT_TRUE(script.measuredTexts.empty());
        const int height = fontSize == 20 ? 32 : fontSize + fontSize % 2;
        // Alpha 0 whatever the opacity. At 41 the image (42) is taller than
        // the box raised to the font (41): cleared, then the box filled.
        const std::vector<std::string> background =
            fontSize == 41 ? std::vector<std::string>{"Clear 0x00000000",
                                                      "FillRectangle " + Argb(0x00123456u) + " at 0,0 32x41"}
                           : std::vector<std::string>{"Clear " + Argb(0x00123456u)};
        std::vector<std::string> expected{"CreateImage 32x" + std::to_string(height)};
        expected.insert(expected.end(), background.begin(), background.end());
        expected.insert(expected.end(),
                        {"SetTextRenderingHint 4", "SetCompositingMode 0", "SetSmoothingMode 4"});
        EXPECT_EQ(CallsFromImage(), expected);
    }
}

TEST_F(SourceRender, AnExactBoxIsClearedWhollyToTheBackground)
{
    script.measuredBox = {0, 0, 64, 48};
    XElement* data = NewData();
    data->SetInt(TEXT("backgroundOpacity"), 50);
    data->SetInt(TEXT("backgroundColor"), static_cast<int>(0xFF204060u));
    data->SetInt(TEXT("textOpacity"), 50);
    data->SetInt(TEXT("color"), 0x00ABCDEF);
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    const std::vector<std::string> calls = CallsFromImage();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "CreateImage 64x48");
    EXPECT_EQ(calls[1], "Clear " + Argb(0x7F204060u));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("FillRectangle", 0) == 0; }),
              0);
}

TEST_F(SourceRender, OutlinedTextIsAPathStrokedThenFilled)
{
    script.measuredBox = {0, 0, 100, 50};
    XElement* data = NewData();
    data->SetInt(TEXT("outline"), 1);
    data->SetFloat(TEXT("outlineSize"), 2.0f);
    data->SetInt(TEXT("outlineOpacity"), 10);
    data->SetInt(TEXT("outlineColor"), 0x00336699);
    data->SetInt(TEXT("backgroundOpacity"), 100);
    data->SetInt(TEXT("backgroundColor"), 0x00FFFFFF);
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);

    EXPECT_EQ(CallsFromImage(), (std::vector<std::string>{
                                    "CreateImage 102x52",
                                    "Clear " + Argb(0xFFFFFFFFu),
                                    "SetTextRenderingHint 4",
                                    "SetCompositingMode 0",
                                    "SetSmoothingMode 4",
                                    "AddPathString 点歌 Hello at 1,1 102x52",
                                    // Combined opacity 9, not 10: alpha 22.
                                    "DrawPath " + Argb(0x16336699u) + " width 2 join round",
                                    "FillPath " + Argb(0xFFFF9000u) + " alternate",
                                }));
    EXPECT_EQ(source->GetTextureSize().width, 102);
    EXPECT_EQ(source->GetTextureSize().height, 52);
}

TEST_F(SourceRender, NoFontRendersNothingAndKeepsTheTexture)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    Texture* kept = source->GetTexture();
    ASSERT_NE(kept, nullptr);

    script.fontsAvailable = false;
    script.calls.clear();
    script.fontsRequested.clear();
    ShowText(TEXT("new line"));
    Refresh(*source);

    ASSERT_EQ(script.fontsRequested.size(), 2u);
    EXPECT_EQ(test::Utf8(script.fontsRequested[0].lfFaceName), "宋体");
    EXPECT_EQ(test::Utf8(script.fontsRequested[1].lfFaceName), "Arial");
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(source->GetTexture(), kept);
    EXPECT_EQ(graphics.journal.events.size(), 1u);
    EXPECT_FALSE(TextChanged) << "cleared whatever the outcome";
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SourceRender, AnEmptyFaceNameGoesStraightToArial)
{
    XElement* data = NewData();
    data->SetString(TEXT("font"), TEXT(""));
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    ASSERT_EQ(script.fontsRequested.size(), 1u);
    EXPECT_EQ(test::Utf8(script.fontsRequested[0].lfFaceName), "Arial");
}

TEST_F(SourceRender, FailuresAreReportedWithTheirStatusAndTheRenderGoesOn)
{
    struct Case {
        gfx::Status fake::PortScript::*status;
        const char* warning;
        int imageHeight;  // a failed measurement leaves the box at 32 x 32
    };
    const Case cases[] = {
        {&fake::PortScript::measureStatus,
         "TextSource::UpdateTexture: Gdiplus::Graphics::MeasureString failed: 7", 40},
        {&fake::PortScript::clearStatus, "TextSource::UpdateTexture: Graphics::Clear failed: 7", 50},
        {&fake::PortScript::drawStatus, "TextSource::UpdateTexture: Graphics::DrawString failed: 7", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        script = fake::PortScript{};
        script.*c.status = gfx::Win32Error;
        ClearCapturedLog();
        graphics.journal.events.clear();
        const test::SourcePtr source = NewSource(NewData());
        Refresh(*source);
        EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
        ASSERT_EQ(graphics.journal.events.size(), 1u);
        EXPECT_EQ(graphics.journal.events[0], "CreateTexture #" + std::to_string(graphics.requests) + " " +
                                                  (c.imageHeight == 40 ? "32x40" : "100x50") +
                                                  " format 6 mipmaps 0 static 0");
    }
}

TEST_F(SourceRender, WithoutAGdiPlusFontMeasureAndDrawFailAndTheBackgroundRemains)
{
    // A font for GDI but none for GDI+: the port answers the first and not the
    // second.
    class NoDrawingFont final : public gfx::Port {
    public:
        explicit NoDrawingFont(gfx::Port& inner) : inner(inner) {}
        std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW& d) override
        {
            return inner.CreateGdiFont(d);
        }
        std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont&) override { return nullptr; }
        std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW&) override { return nullptr; }
        std::unique_ptr<gfx::StringFormat> CreateStringFormat() override
        {
            return inner.CreateStringFormat();
        }
        std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override
        {
            return inner.CreateMeasuringGraphics();
        }
        std::unique_ptr<gfx::Image> CreateImage(int w, int h) override { return inner.CreateImage(w, h); }
        std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode fillMode) override
        {
            return inner.CreatePath(fillMode);
        }

    private:
        gfx::Port& inner;
    };
    NoDrawingFont noFont(port);
    gfx::ScopedPort inner(noFont);
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "TextSource::UpdateTexture: Gdiplus::Graphics::MeasureString failed: 2",
                              "TextSource::UpdateTexture: Graphics::DrawString failed: 2",
                          }));
    EXPECT_EQ(source->GetTextureSize().width, 32);
    EXPECT_EQ(source->GetTextureSize().height, 40);
    EXPECT_NE(source->GetTexture(), nullptr);
}

TEST_F(SourceRender, AnImageThatCannotBeHadIsNeitherDrawnNorHandedOver)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    Texture* kept = source->GetTexture();
    ASSERT_NE(kept, nullptr);

    script.imagesAvailable = false;
    script.measuredBox = {0, 0, 9000, 9000};
    script.calls.clear();
    ShowText(TEXT("huge"));
    Refresh(*source);

    EXPECT_EQ(CallsFromImage(), std::vector<std::string>{"CreateImage 8192x8192"});
    EXPECT_EQ(graphics.journal.events.size(), 1u) << "nothing handed to the host";
    EXPECT_EQ(source->GetTexture(), kept);
    EXPECT_EQ(source->GetTextureSize().width, 100);
    EXPECT_EQ(source->GetTextureSize().height, 50);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"TextSource::UpdateTexture: no memory for a 8192x8192 image"});
    EXPECT_FALSE(TextChanged);
}

}  // namespace
