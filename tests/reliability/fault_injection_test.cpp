// One whole source lifecycle (creation, renders, each kind of notification,
// a configuration whose form notifies, destruction) with every host
// allocation made to fail in turn, under each graphics system (working,
// refusing textures, absent) and each drawing port (the real one, one without
// fonts, one whose measuring, clearing and drawing fail). Whatever fails,
// exactly that step's effect is missing, the reports are the documented ones,
// and the host allocator gets every block back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "platform/obsapi/xconfig.h"
#include "settings/configuration.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"
#include "tests/reliability/latest_input.h"
#include "tests/support/fake_clr.h"
#include "tests/support/fake_port.h"
#include "tests/support/plugin_fixture.h"

namespace {

using test::Utf8;

// The steps that take a block from the host allocator, in their order.
enum Step { Create, Text, IntSetting, StringSetting, LogLine, FormSetting, kSteps };
const char* const kStepNames[] = {"create",         "text",     "int setting",
                                  "string setting", "log line", "form setting"};

class RefusingGraphics final : public GraphicsSystem {
public:
    Texture* CreateTexture(UINT, UINT, int, const void*, bool, bool) override { return ++refused, nullptr; }
    void DrawSprite(Texture*, DWORD, float, float, float, float) override { ++sprites; }
    int refused = 0;
    int sprites = 0;
};

enum class Graphics { Software, Refusing, None };
enum class Port { Real, NoFonts, Failing };

struct Outcome {
    bool effect[kSteps] = {};
    std::vector<std::string> warnings;
    std::vector<std::string> messageBoxes;
    bool textured = false;  // the source ended with a texture
    bool configured = false;
};

class FaultInjectionTest : public test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        runtime.host.onCommand = [this](const std::string& command) {
            if (command == "ShowForm") Notify(SetIntSetting, "formKey|7");
        };
        RuntimeHost = &runtime.host;
        CreateNotifyWindow();
        ASSERT_NE(NotifyWindow, nullptr);
    }

    static void Notify(ULONG_PTR code, const std::string& text)
    {
        COPYDATASTRUCT copy = {code, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
        EXPECT_EQ(SendMessageW(NotifyWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 0);
    }

    // The lifecycle with the nth host allocation failing (0: none).
    Outcome Run(Graphics graphicsKind, Port portKind, long failAt)
    {
        SoftwareGraphics software;
        RefusingGraphics refusing;
        GraphicsSystem* installed = nullptr;
        if (graphicsKind == Graphics::Software) installed = &software;
        if (graphicsKind == Graphics::Refusing) installed = &refusing;
        GraphicsSystem* previous = InstallGraphics(installed);
        fake::PortScript script;
        script.fontsAvailable = portKind != Port::NoFonts;
        if (portKind == Port::Failing) {
            script.measureStatus = gfx::Win32Error;
            script.clearStatus = gfx::OutOfMemory;
            script.drawStatus = gfx::GenericError;
        }
        fake::Port scripted(script);
        std::optional<gfx::ScopedPort> port;
        if (portKind != Port::Real) port.emplace(scripted);

        test::ResetPluginState();
        RuntimeHost = &runtime.host;
        ClearCapturedLog();
        ClearRecordedMessageBoxes();
        XConfig scene;
        XElement* element = scene.GetRootElement()->CreateElement(TEXT("source"));
        XElement* data = element->CreateElement(TEXT("data"));
        data->SetInt(TEXT("fontSize"), 16);
        {
            STATE_LOCK();
            SettingsElement = data;
        }

        Outcome outcome;
        HostAllocator().FailNthAllocation(failAt);
        ImageSource* source = CreateSource(data);
        outcome.effect[Create] = source != nullptr;
        const auto frame = [&] {
            if (source == nullptr) return;
            test::Settle(*source);
            source->Draw(Vect2{0, 0}, Vect2{64, 64});
        };
        frame();
        Notify(ShowText, "line A");
        outcome.effect[Text] = Utf8(CurrentText.c_str()) == "line A";
        Notify(SetIntSetting, "fontSize|20");
        outcome.effect[IntSetting] = data->GetInt(TEXT("fontSize")) == 20;
        Notify(SetStringSetting, "font|DejaVu Sans");
        outcome.effect[StringSetting] = Utf8(data->GetString(TEXT("font"), TEXT(""))) == "DejaVu Sans";
        Notify(LogText, "a log line");
        for (const std::string& line : test::LogLines()) outcome.effect[LogLine] |= line == "a log line";
        frame();
        outcome.configured = ConfigureTextSource(element);
        outcome.effect[FormSetting] = data->GetInt(TEXT("formKey")) == 7;
        frame();
        HostAllocator().ResetFaults();

        if (source != nullptr)
            outcome.textured = static_cast<MirovanMusicImage*>(source)->GetTexture() != nullptr;
        delete source;
        // The scripted port goes with this run: no render may still use it.
        render_worker::WaitUntilIdle();
        for (const std::string& line : test::LogLines()) {
            if (line.rfind("Warning: ", 0) == 0) outcome.warnings.push_back(line.substr(9));
        }
        outcome.messageBoxes = test::MessageBoxTexts();
        InstallGraphics(previous);
        EXPECT_EQ(HostAllocator().LiveBlocks(), liveBlocksAtStart) << "after failing allocation " << failAt;
        return outcome;
    }

    fake::Runtime runtime;
};

TEST_F(FaultInjectionTest, EveryAllocationFailureLosesOnlyItsStepUnderEveryGraphicsAndPort)
{
    // The host allocator serves the source and one text buffer per
    // notification, nothing else.
    const long long before = HostAllocator().Requests();
    Run(Graphics::Software, Port::Real, 0);
    ASSERT_EQ(HostAllocator().Requests() - before, kSteps);

    for (const Graphics graphicsKind : {Graphics::Software, Graphics::Refusing, Graphics::None}) {
        for (const Port portKind : {Port::Real, Port::NoFonts, Port::Failing}) {
            for (long failAt = 0; failAt <= kSteps; ++failAt) {
                SCOPED_TRACE("graphics " + std::to_string(static_cast<int>(graphicsKind)) + ", port " +
                             std::to_string(static_cast<int>(portKind)) + ", failing " +
                             (failAt == 0 ? std::string("none") : kStepNames[failAt - 1]));
                const Outcome outcome = Run(graphicsKind, portKind, failAt);
                for (int step = 0; step < kSteps; ++step) {
                    EXPECT_EQ(outcome.effect[step], step != failAt - 1) << kStepNames[step];
                }
                // No configuration fails for want of memory; the form's answer
                // 0 is an acceptance, a missing font only shows its message.
                EXPECT_TRUE(outcome.configured);
                const bool rendered = outcome.effect[Create] && portKind != Port::NoFonts;
                EXPECT_EQ(outcome.textured, rendered && graphicsKind == Graphics::Software);

                std::vector<std::string> expectedWarnings;
                if (rendered && portKind == Port::Failing) {
                    // The first frame renders, the one after a new line, and
                    // the one after the configuration's settings message; each
                    // render reports its three faults in order.
                    const int renders = outcome.effect[Text] ? 3 : 2;
                    for (int render = 0; render < renders; ++render) {
                        expectedWarnings.push_back(
                            "TextSource::UpdateTexture: Gdiplus::Graphics::MeasureString failed: 7");
                        expectedWarnings.push_back("TextSource::UpdateTexture: Graphics::Clear failed: 3");
                        expectedWarnings.push_back(
                            "TextSource::UpdateTexture: Graphics::DrawString failed: 1");
                    }
                }
                EXPECT_EQ(outcome.warnings, expectedWarnings);
                // Without fonts the measurement names the face as read: the
                // default when the setting was lost.
                const std::string face = outcome.effect[StringSetting] ? "DejaVu Sans" : "Arial";
                // (the host's localised font-not-found text).
                ASSERT_EQ(outcome.messageBoxes.size(), portKind == Port::NoFonts ? 1u : 0u);
                if (portKind == Port::NoFonts) {
                    EXPECT_NE(outcome.messageBoxes[0].find("“" + face + "”"), std::string::npos)
                        << outcome.messageBoxes[0];
                }
            }
        }
    }
}

}  // namespace
