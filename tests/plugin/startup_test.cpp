// Start-up and shut-down with stand-in hosting interfaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bridge/runtime_host.h"
#include "plugin/exports.h"
#include "plugin/plugin_names.h"
#include "plugin/startup_messages.h"
#include "settings/configuration.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"
#include "tests/support/fake_clr.h"
#include "tests/support/plugin_fixture.h"

namespace fs = std::filesystem;
using test::Utf8;

namespace {

// Defined before the messages because they are built from it. Within one file such objects are
// initialised from top to bottom.
const std::string kGroup = MIROVAN_SUPPORT_GROUP;
const std::string k126 =
    "错误码126，缺少dll，请将插件包中内容（包括1个dll文件和1个目录）全部复制到obs的plugins目录下，不要分开放"
    "置。\r\n"
    "如需帮助，可加讨论群：" +
    kGroup;
const std::string k125 =
    "错误码125，缺少Newtonsoft.Json.dll，请将Newtonsoft.Json.dll复制到plugins\\MirovanMusic\\目录下。\r\n"
    "如需帮助，可加讨论群：" +
    kGroup;
const std::string k127 =
    "错误码127，无法初始化环境，请检查.net framework 4.0 运行环境是否安装。\r\n如需帮助，可加讨论群：" +
    kGroup;
// Differs from 127 in the wording of its last sentence as well as in the number, so neither text
// can be derived from the other.
const std::string k128 =
    "错误码128，无法初始化环境，请检查.net framework 4.0 运行环境是否安装。\r\n如果需要帮助，可加讨论群：" +
    kGroup;

// A host folder of its own, as the current directory, with the component's
// files present or not.
class StartupTest : public test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        previous = fs::current_path();
        // The process id keeps test programs that run side by side out of each other's folders.
        folder = fs::temp_directory_path() / ("mirovan-startup-" + std::to_string(GetCurrentProcessId()));
        // Clears what an earlier run with the same id may have left. A folder that does not exist
        // is no error here.
        fs::remove_all(folder);
        fs::create_directories(folder / "plugins" / "MirovanMusic");
        // The component is looked up by a path relative to the current directory, so the test has
        // to move there before LoadPlugin.
        fs::current_path(folder);
        MetaHost = &runtime.meta;
    }
    void TearDown() override
    {
        // Windows does not remove a directory that is some process's current one, so the test
        // steps out before deleting it.
        fs::current_path(previous);
        fs::remove_all(folder);
        PluginTest::TearDown();
    }
    // Only the file's presence matters to these tests, so one character will do. The temporary
    // stream closes the file at the end of the statement.
    void PutFile(const char* name) { std::ofstream(folder / "plugins" / "MirovanMusic" / name) << "x"; }
    void PutBothFiles()
    {
        PutFile("MirovanMusicBLL.dll");
        PutFile("Newtonsoft.Json.dll");
    }

    fake::Runtime runtime;
    fs::path previous, folder;
};

// A plain TEST without the fixture: nothing has been started or set up when the names are asked
// for.
TEST(PluginNames, AreConstantAndAvailableBeforeStartUp)
{
    EXPECT_EQ(Utf8(GetPluginName()), "MirovanTV点歌插件");
    EXPECT_EQ(GetPluginName(), GetPluginName());
    EXPECT_EQ(Utf8(GetPluginDescription()), "MirovanTV点歌");
}

TEST_F(StartupTest, BothFilesMissingWarnsTwiceInOrderAndStillStarts)
{
    EXPECT_TRUE(LoadPlugin());
    // Missing files only warn. The vector comparison fixes the order too: 126 comes before 125.
    EXPECT_EQ(test::MessageBoxTexts(), (std::vector<std::string>{k126, k125}));
    for (const MessageBoxRecord& box : RecordedMessageBoxes()) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_FALSE(box.captionGiven);
        // Type 0 is MB_OK, a box with a single button and no icon.
        EXPECT_EQ(box.type, 0u);
    }
    EXPECT_NE(NotifyWindow, nullptr);
    EXPECT_EQ(RegisteredSourceClasses().size(), 1u);
}

TEST_F(StartupTest, OnlyTheJsonLibraryMissingShows125Alone)
{
    PutFile("MirovanMusicBLL.dll");
    EXPECT_TRUE(LoadPlugin());
    EXPECT_EQ(test::MessageBoxTexts(), (std::vector<std::string>{k125}));
}

TEST_F(StartupTest, SuccessfulStartUpRunsTheStepsInOrder)
{
    PutBothFiles();
    // A made-up handle, used only to recognise the same value when it reaches the colour control
    // below. It is reset at the end of the test so that later tests do not inherit it.
    ModuleInstance = reinterpret_cast<HINSTANCE>(0x1234);
    ASSERT_TRUE(LoadPlugin());

    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ASSERT_NE(NotifyWindow, nullptr);
    // The window handle differs from run to run, so the expected command is built from the live
    // one. The format itself is checked with fixed numbers in the InitCommand test.
    EXPECT_EQ(runtime.journal.calls,
              (std::vector<std::string>{"GetRuntime v4.0.30319", "GetInterface", "Start",
                                        "Execute " + Utf8(FormatInitCommand(NotifyWindow).c_str())}));
    EXPECT_EQ(RuntimeInfo, &runtime.info);
    EXPECT_EQ(RuntimeHost, &runtime.host);
    EXPECT_EQ(runtime.host.lastAssembly, ".\\plugins\\MirovanMusic\\MirovanMusicBLL.dll");
    EXPECT_EQ(runtime.host.lastType, "MirovanMusicBLL.MirovanMusicBLL");
    EXPECT_EQ(runtime.host.lastMethod, "Command");

    EXPECT_EQ(ColorControlCalls(), 1u);
    EXPECT_EQ(ColorControlModule(), reinterpret_cast<HINSTANCE>(0x1234));
    const std::vector<SourceClassRecord> classes = RegisteredSourceClasses();
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(Utf8(classes[0].className.c_str()), "MirovanTV点歌插件");
    EXPECT_EQ(Utf8(classes[0].displayName.c_str()), "MirovanTV点歌源");
    EXPECT_EQ(classes[0].createProc, &CreateSource);
    EXPECT_EQ(classes[0].configProc, &ConfigureTextSource);
    ModuleInstance = nullptr;
}

TEST_F(StartupTest, FailedRuntimeRequestShows127AndStopsBeforeTheWindow)
{
    PutBothFiles();
    // A failure status from the runtime request gives message 127, while the faults in the next
    // test give 128. Start-up ends here, before there is a window or a registered source.
    runtime.meta.getRuntimeStatus = CLR_E_SHIM_RUNTIME;
    EXPECT_FALSE(LoadPlugin());
    EXPECT_EQ(test::MessageBoxTexts(), (std::vector<std::string>{k127}));
    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_EQ(FindWindowW(kNotifyWindowClass, nullptr), nullptr);
    EXPECT_TRUE(runtime.host.commands.empty());
    EXPECT_EQ(ColorControlCalls(), 0u);
    EXPECT_TRUE(RegisteredSourceClasses().empty());

    // Shut-down afterwards: no "quit", no Stop; the meta host is released.
    runtime.journal.calls.clear();
    // Only the meta host was held when start-up failed, so its release is the one call expected.
    UnloadPlugin();
    EXPECT_EQ(runtime.journal.calls, (std::vector<std::string>{"Release MetaHost"}));
    EXPECT_EQ(MetaHost, nullptr);
}

TEST_F(StartupTest, FaultsOfTheGuardedStepsShow128)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They reach their
        // targets through the argument or through the global MetaHost.
        void (*arrange)(fake::Runtime&);
    };
    const Case cases[] = {
        {"no meta host", [](fake::Runtime&) { MetaHost = nullptr; }},
        {"no runtime host", [](fake::Runtime& r) { r.info.host = nullptr; }},
        {"exception while the window is announced",
         [](fake::Runtime& r) {
             // Thrown from the init command, which is sent after the window has been created.
             // LoadPlugin has to turn the exception into message 128 and a false result instead of
             // letting it out.
             r.host.onCommand = [](const std::string&) { throw std::runtime_error("boom"); };
         }},
    };
    PutBothFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime for each case, so that one case's arrangement does not carry over into the
        // next.
        fake::Runtime fresh;
        MetaHost = &fresh.meta;
        c.arrange(fresh);
        ClearRecordedMessageBoxes();
        EXPECT_FALSE(LoadPlugin());
        EXPECT_EQ(test::MessageBoxTexts(), (std::vector<std::string>{k128}));
        EXPECT_TRUE(RegisteredSourceClasses().empty());
        EXPECT_EQ(ColorControlCalls(), 0u);
        // The case that throws gets as far as creating the window, so it is removed before the
        // next pass.
        DestroyNotifyWindow();
        // These two may point into fresh, which ends with this pass of the loop.
        RuntimeInfo = nullptr;
        RuntimeHost = nullptr;
    }
}

LRESULT CALLBACK RefuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answering WM_NCCREATE with FALSE makes the window creation call return null, which gives a
    // real failure without replacing any system function.
    if (message == WM_NCCREATE) return FALSE;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(StartupTest, AFailedWindowCreationStillAnnouncesZeroAndStartUpGoesOn)
{
    // A class of that name already registered, whose procedure refuses every
    // window: the plug-in's registration fails and so does the creation.
    WNDCLASSW refusing = {};
    refusing.lpfnWndProc = RefuseCreation;
    refusing.hInstance = GetModuleHandleW(nullptr);
    refusing.lpszClassName = TEXT("MirovanMusic Message-Only-Window");
    // Has to come before LoadPlugin: whichever registration comes first owns the name.
    ASSERT_NE(RegisterClassW(&refusing), 0);
    PutBothFiles();

    EXPECT_TRUE(LoadPlugin());
    // The null handle is formatted like any other, hence "init:0" below. A missing window is
    // reported to the component but does not fail start-up.
    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_EQ(runtime.journal.calls,
              (std::vector<std::string>{"GetRuntime v4.0.30319", "GetInterface", "Start", "Execute init:0"}));
    EXPECT_TRUE(RecordedMessageBoxes().empty()) << "no message 128";
    EXPECT_EQ(ColorControlCalls(), 1u);
    EXPECT_EQ(RegisteredSourceClasses().size(), 1u);
    UnloadPlugin();
    // The refusing class belongs to this test. Left registered, it would make window creation fail
    // in the tests that follow.
    UnregisterClassW(TEXT("MirovanMusic Message-Only-Window"), GetModuleHandleW(nullptr));
}

TEST_F(StartupTest, ShutDownSendsQuitStopsAndReleasesInOrderOnce)
{
    PutBothFiles();
    ASSERT_TRUE(LoadPlugin());
    runtime.journal.calls.clear();

    UnloadPlugin();
    // "quit" needs a runtime that is still running, so it goes out before Stop, and the releases
    // come last.
    EXPECT_EQ(runtime.journal.calls, (std::vector<std::string>{"Execute quit", "Stop", "Release RuntimeInfo",
                                                               "Release RuntimeHost", "Release MetaHost"}));
    EXPECT_EQ(MetaHost, nullptr);
    EXPECT_EQ(RuntimeInfo, nullptr);
    EXPECT_EQ(RuntimeHost, nullptr);
    // The window and its class are gone with the library.
    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_EQ(FindWindowW(kNotifyWindowClass, nullptr), nullptr);

    runtime.journal.calls.clear();
    // The first call cleared the pointers, so a second one finds nothing to stop and releases
    // nothing twice.
    UnloadPlugin();
    EXPECT_TRUE(runtime.journal.calls.empty());
}

TEST_F(StartupTest, ShutDownStopsTheRenderWorker)
{
    PutBothFiles();
    ASSERT_TRUE(LoadPlugin());
    // A source's slot starts the worker; the library's unloading must stop it,
    // or its thread would go on running code of a library that is gone.
    const auto slot = RenderSlot::Open(
        [](const RenderSlot::RenderInput&) -> std::unique_ptr<RenderedImage> { return nullptr; });
    ASSERT_TRUE(render_worker::Running());

    UnloadPlugin();
    EXPECT_FALSE(render_worker::Running());
    slot->Close();
}

TEST_F(StartupTest, StartsAgainInTheSameProcessAfterShutDown)
{
    PutBothFiles();
    ASSERT_TRUE(LoadPlugin());
    UnloadPlugin();

    fake::Runtime second;
    // Shut-down released and cleared the meta host, so a new start needs another one put in place.
    MetaHost = &second.meta;
    ASSERT_TRUE(LoadPlugin());
    EXPECT_NE(NotifyWindow, nullptr);
    // Searched by class and title, which are the same string. A match shows that the class could
    // be registered again and that NotifyWindow holds the new window.
    EXPECT_EQ(FindWindowW(kNotifyWindowClass, kNotifyWindowClass), NotifyWindow);
    UnloadPlugin();
}

TEST(InitCommand, CarriesTheLow32BitsOfTheHandleAsSignedDecimal)
{
    // The handles are only formatted, never used as windows. With 0x80000000 the top bit is the
    // sign, giving -2147483648. 0x100000002C has the low half 0x0000002C, which is 44. Where
    // pointers have 32 bits the cast drops the upper part first, so the answer is the same.
    const struct {
        std::uintptr_t handle;
        const char* expected;
    } cases[] = {
        {0x2C, "init:44"},
        {0x80000000u, "init:-2147483648"},
        {0xFFFFFFFFu, "init:-1"},
        {0, "init:0"},
        {static_cast<std::uintptr_t>(0x100000002CULL), "init:44"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(FormatInitCommand(reinterpret_cast<HWND>(c.handle)).c_str()), c.expected) << c.handle;
}

TEST_F(StartupTest, SendCommandTellsAnUndeliveredCommandFromAZeroResult)
{
    // Starts as success, so the failure checked below must have been written by SendCommand.
    HRESULT status = S_OK;
    EXPECT_EQ(SendCommand(String(TEXT("start")), &status), 0u);
    EXPECT_TRUE(FAILED(status));  // no runtime host: nothing sent
    EXPECT_TRUE(runtime.host.commands.empty());

    RuntimeHost = &runtime.host;
    // A command that was delivered and really answered 0: the return value equals that of the
    // unsent one, and only the status tells them apart.
    runtime.host.results["ShowForm"] = 0;
    EXPECT_EQ(SendCommand(String(TEXT("ShowForm")), &status), 0u);
    EXPECT_EQ(status, S_OK);

    runtime.host.executeStatus = COR_E_FILENOTFOUND;
    EXPECT_EQ(SendCommand(String(TEXT("ShowForm")), &status), 0u);
    EXPECT_EQ(status, COR_E_FILENOTFOUND);

    runtime.host.executeStatus = S_OK;
    // A value with the top bit set has to come back unchanged and not be taken for an error. The
    // status argument is left out here, so it is optional.
    runtime.host.results["stop"] = 0xFFFFFFFEu;
    EXPECT_EQ(SendCommand(String(TEXT("stop"))), 0xFFFFFFFEu);
    RuntimeHost = nullptr;
}

}  // namespace
