// A clean plug-in state for each source test: the globals as after loading,
// a recording graphics system as the host's GS, and a settings tree.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "plugin/view_texts.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"
#include "tests/source/recording_graphics.h"
#include "tests/support/text.h"

namespace test {

struct SourceDeleter {
    void operator()(MirovanMusicImage* source) const { delete source; }
};
using SourcePtr = std::unique_ptr<MirovanMusicImage, SourceDeleter>;

class SourceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPluginState();
        previousGraphics = InstallGraphics(&graphics);
        ClearCapturedLog();
    }
    void TearDown() override
    {
        // A render of a source destroyed mid-render still uses the test's
        // drawing port, which goes with the test.
        render_worker::WaitUntilIdle();
        InstallGraphics(previousGraphics);
        ResetPluginState();
    }

    static void ResetPluginState()
    {
        STATE_LOCK();
        CurrentText = TEXT("点歌 Hello");
        TextChanged = true;
        SettingsChanged = false;
        SettingsElement = nullptr;
        TextVersion = 1;
        SettingsVersion = 0;
        Views.Clear();
        ConfigurationOpen = false;
        RuntimeHost = nullptr;
    }

    // A new source's "data" element under the scene's root.
    XElement* NewData()
    {
        return config.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
    }

    SourcePtr NewSource(XElement* data)
    {
        return SourcePtr(static_cast<MirovanMusicImage*>(CreateSource(data)));
    }

    // A refresh as a frame writer does it: the changes handed to the render
    // worker, its renders waited for, and the newest image uploaded.
    static void Refresh(MirovanMusicImage& source)
    {
        source.ApplyPendingChanges();
        source.WaitForPendingRenders();
        source.ApplyPendingChanges();
    }

    // What the notification window does with a new line.
    static void ShowText(const WCHAR* text)
    {
        STATE_LOCK();
        CurrentText = text;
        TextChanged = true;
        ++TextVersion;
    }

    // The warnings logged since the test began, as UTF-8.
    static std::vector<std::string> Warnings()
    {
        std::vector<std::string> warnings;
        for (const std::u16string& line : CapturedLog()) {
            const std::string text = Utf8(reinterpret_cast<const WCHAR*>(line.c_str()));
            if (text.rfind("Warning: ", 0) == 0) warnings.push_back(text.substr(9));
        }
        return warnings;
    }

    XConfig config;
    RecordingGraphics graphics;
    GraphicsSystem* previousGraphics = nullptr;
};

}  // namespace test
