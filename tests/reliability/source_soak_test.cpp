// A thousand sources made, configured, rendered and destroyed in one process:
// after the first hundred, nothing grows.
#include <gtest/gtest.h>

#include "platform/obsapi/xconfig.h"
#include "settings/configuration.h"
#include "source/mirovan_music_image.h"
#include "tests/reliability/process_resources.h"
#include "tests/reliability/latest_input.h"
#include "tests/support/fake_clr.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Runs the life of a source against a fake runtime in one process: create it from a scene element,
// configure it, draw three frames, delete it. Each cycle has its own scene, while the graphics,
// the window and the runtime serve all cycles. Blocks and textures must return to their starting
// counts, and the other resources may not exceed the snapshot taken after the warm-up.
constexpr int kCycles = 1000;
constexpr int kWarmUp = 100;
// 4 MiB over 900 cycles, so a steady leak of about 4.6 KiB a cycle is enough to fail.
constexpr long long kResidentTolerance = 4ll << 20;

class SourceSoakTest : public test::PluginTest {};

TEST_F(SourceSoakTest, AThousandConfigureRenderDestroyCyclesLeaveNothingBehind)
{
    SoftwareGraphics graphics;
    GraphicsSystem* previous = InstallGraphics(&graphics);
    fake::Runtime runtime;  // "ShowForm" answers 0: accepted
    RuntimeHost = &runtime.host;
    CreateNotifyWindow();

    const long texturesAtStart = SoftwareTexture::LiveCount();
    test::ProcessResources warm;
    std::multiset<std::string> warmNamed;
    int accepted = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == kWarmUp) {
            warm = test::CurrentResources();
            warmNamed = test::NamedThreads();
        }
        XConfig scene;
        XElement* element = scene.GetRootElement()->CreateElement(TEXT("source"));
        ImageSource* source = CreateSource(element->CreateElement(TEXT("data")));
        ASSERT_NE(source, nullptr);
        accepted += ConfigureTextSource(element) ? 1 : 0;
        for (int frame = 0; frame < 3; ++frame) {
            test::Settle(*source);
            source->Draw(Vect2{0, 0}, Vect2{64, 64});
        }
        delete source;
        runtime.host.commands.clear();
        runtime.journal.calls.clear();
        if (cycle % 100 == 0) ClearCapturedLog();
    }
    const std::multiset<std::string> endNamed = test::NamedThreads();
    // A thread or descriptor that stays beyond its cycle never goes; those of
    // a library's passing helper do.
    const test::ProcessResources end = test::SettledResources(warm);

    EXPECT_EQ(accepted, kCycles);
    EXPECT_EQ(HostAllocator().LiveBlocks(), liveBlocksAtStart);
    EXPECT_EQ(SoftwareTexture::LiveCount(), texturesAtStart);
    EXPECT_EQ(endNamed, warmNamed);
    EXPECT_LE(end.threads, warm.threads) << "threads outlive their cycle";
    EXPECT_LE(end.descriptors, warm.descriptors) << "descriptors outlive their cycle";
    if (test::kResidentMemoryMeaningful) {
        EXPECT_LT(end.residentBytes - warm.residentBytes, kResidentTolerance)
            << "resident memory grew from " << warm.residentBytes << " to " << end.residentBytes << " bytes";
    }
    {
        STATE_LOCK();
        EXPECT_EQ(SettingsElement, nullptr) << "no element of a destroyed source stays named";
    }
    InstallGraphics(previous);
}

}  // namespace
