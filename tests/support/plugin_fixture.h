// Puts the plug-in's shared state back to how library initialisation leaves
// it, around each test, and gives the tests the host's records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/notify_window.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "tests/support/text.h"

namespace test {

inline void ResetPluginState()
{
    RestoreInitialState();
    RuntimeInfo = nullptr;
    RuntimeHost = nullptr;
}

// The test binary's own meta host (the real one, made at load) is given back
// once; the tests put stand-ins in its place.
inline void DropLoadedMetaHost()
{
    static bool dropped = false;
    if (!dropped && MetaHost != nullptr) MetaHost->Release();
    MetaHost = nullptr;
    dropped = true;
}

inline std::vector<std::string> MessageBoxTexts()
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& record : RecordedMessageBoxes()) texts.push_back(Utf8(record.text.c_str()));
    return texts;
}

inline std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    for (const WideString& line : CapturedLog()) lines.push_back(Utf8(line.c_str()));
    return lines;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DropLoadedMetaHost();
        ResetPluginState();
        ClearRecordedMessageBoxes();
        ClearCapturedLog();
        ClearRegisteredSourceClasses();
        ResetColorControl();
        liveBlocksAtStart = HostAllocator().LiveBlocks();
    }
    void TearDown() override
    {
        DestroyNotifyWindow();
        MetaHost = nullptr;
        ResetPluginState();
        HostAllocator().ResetFaults();
    }
    long liveBlocksAtStart = 0;
};

}  // namespace test
