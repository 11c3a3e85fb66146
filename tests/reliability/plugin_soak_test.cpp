// The real plug-in library opened by path, loaded and unloaded again and
// again with the real runtime and component (the runtime starts once; later
// start-ups find it started). After the first cycles nothing grows: memory,
// threads, descriptors, and no window of the class outlives an unload.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/obsapi/host_services.h"
#include "platform/obsapi/xconfig.h"
#include "tests/reliability/process_resources.h"

namespace fs = std::filesystem;

namespace {

// Loads the plug-in from a temporary folder laid out like the host's, makes, draws and deletes one
// source through the class it registers, then unloads it, over and over. Host memory blocks and
// textures must return exactly to their count from before the first load. Threads, descriptors and
// resident memory are compared with a snapshot taken once the warm-up cycles are over, because the
// runtime stays after the first start. The working directory and the installed graphics belong to
// the whole process, so the test puts both back at the end.
constexpr int kCycles = 30;
constexpr int kWarmUp = 5;
// 16 MiB over the 25 cycles after the warm-up: a leak of 700 KiB a cycle adds about 17 MiB and
// fails, while one of 600 KiB stays under the limit.
constexpr long long kResidentTolerance = 16ll << 20;
const WCHAR* const kWindowClass = TEXT("MirovanMusic Message-Only-Window");

TEST(PluginSoak, RepeatedLoadAndUnloadLeaveNothingBehind)
{
    // The host's folder: plugins/ with the library and the component.
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("mirovan-soak-" + std::to_string(::getpid()));
    // copy_file fails when its target exists, so a folder left under the same process id has to go
    // first.
    fs::remove_all(folder);
    fs::create_directories(folder / "plugins" / "MirovanMusic");
    fs::copy_file(PLUGIN_LIBRARY, folder / "plugins" / "MirovanMusic.so");
    fs::copy_file(fs::path(REAL_COMPONENT_DIR) / "MirovanMusicBLL.dll",
                  folder / "plugins" / "MirovanMusic" / "MirovanMusicBLL.dll");
    fs::copy_file(JSON_LIBRARY, folder / "plugins" / "MirovanMusic" / "Newtonsoft.Json.dll");
    // The library is loaded by a relative path, which resolves against this folder.
    fs::current_path(folder);

    SoftwareGraphics graphics;
    GraphicsSystem* previousGraphics = InstallGraphics(&graphics);
    const long blocksAtStart = HostAllocator().LiveBlocks();
    const long texturesAtStart = SoftwareTexture::LiveCount();
    const test::ProcessResources before = test::CurrentResources();
    test::ProcessResources warm;
    std::multiset<std::string> warmNamed;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Taken before this cycle's load, so the snapshot shows the process after five full cycles
        // with the plug-in unloaded, the same state as at the end.
        if (cycle == kWarmUp) {
            warm = test::CurrentResources();
            warmNamed = test::NamedThreads();
        }
        HMODULE module = LoadLibraryW(TEXT("plugins\\MirovanMusic.so"));
        ASSERT_NE(module, nullptr);
        const auto loadPlugin = reinterpret_cast<bool (*)()>(GetProcAddress(module, "LoadPlugin"));
        const auto unloadPlugin = reinterpret_cast<void (*)()>(GetProcAddress(module, "UnloadPlugin"));
        ASSERT_NE(loadPlugin, nullptr);
        ASSERT_NE(unloadPlugin, nullptr);

        // Emptied each cycle, so that the class and the message boxes found below can only come
        // from this load.
        ClearRegisteredSourceClasses();
        ClearRecordedMessageBoxes();
        ASSERT_TRUE(loadPlugin());
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        EXPECT_NE(FindWindowW(kWindowClass, kWindowClass), nullptr);

        SourceClassRecord record;
        ASSERT_TRUE(FindSourceClass(TEXT("MirovanTV点歌插件"), &record));
        {
            XConfig scene;
            ImageSource* source = record.createProc(
                scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data")));
            ASSERT_NE(source, nullptr);
            source->ApplyPendingChanges();
            source->Draw(Vect2{0, 0}, Vect2{64, 64});
            // The source's destructor is code of the library, so it must run before the unload,
            // and while the scene that holds its data still exists.
            delete source;
        }

        unloadPlugin();
        // A null title matches any window of the class, which makes this check wider than the one
        // after loading.
        EXPECT_EQ(FindWindowW(kWindowClass, nullptr), nullptr);
        FreeLibrary(module);
        ClearCapturedLog();
    }
    const std::multiset<std::string> endNamed = test::NamedThreads();
    // A thread or descriptor that stays beyond its cycle never goes; those of
    // a library's passing helper do.
    const test::ProcessResources end = test::SettledResources(warm);

    EXPECT_EQ(HostAllocator().LiveBlocks(), blocksAtStart);
    EXPECT_EQ(SoftwareTexture::LiveCount(), texturesAtStart);
    EXPECT_GT(warm.threads, before.threads) << "the runtime started in the first cycle";
    EXPECT_EQ(endNamed, warmNamed);
    EXPECT_LE(end.threads, warm.threads) << "threads outlive their cycle";
    EXPECT_LE(end.descriptors, warm.descriptors) << "descriptors outlive their cycle";
    if (test::kResidentMemoryMeaningful) {
        // The difference is signed: memory that shrank gives a negative number and passes.
        EXPECT_LT(end.residentBytes - warm.residentBytes, kResidentTolerance)
            << "resident memory grew from " << warm.residentBytes << " to " << end.residentBytes << " bytes";
    }

    InstallGraphics(previousGraphics);
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace
