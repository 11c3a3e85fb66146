// End to end: a library opened by path reaches a managed component through
// the hosting interfaces; the component's int comes back, and its
// notifications, sent from a thread of its own, reach a window procedure on
// this thread while it pumps.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "tests/clr/clr_test_support.h"

namespace clrtest {
namespace {

constexpr WCHAR kAssembly[] = u".\\plugins\\ClrTests\\TestComponent.dll";
constexpr WCHAR kType[] = u"ClrTests.TestComponent";

struct LibraryClose {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryClose>;

// The plug-in library opened as the host opens a plug-in.
class Plugin {
public:
    explicit Plugin(const char* path = CLR_E2E_PLUGIN) : library_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!library_) return;
        open_ = reinterpret_cast<HRESULT (*)()>(dlsym(library_.get(), "E2eOpen"));
        command_ = reinterpret_cast<HRESULT (*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD*)>(
            dlsym(library_.get(), "E2eCommand"));
        close_ = reinterpret_cast<void (*)()>(dlsym(library_.get(), "E2eClose"));
    }
    ~Plugin()
    {
        if (close_ != nullptr) close_();
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool Loaded() const { return open_ != nullptr && command_ != nullptr && close_ != nullptr; }
    HRESULT Open() const { return open_(); }
    HRESULT Command(const std::u16string& command, DWORD* result) const
    {
        return command_(kAssembly, kType, command.c_str(), result);
    }

private:
    Library library_;
    HRESULT (*open_)() = nullptr;
    HRESULT (*command_)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD*) = nullptr;
    void (*close_)() = nullptr;
};

class EndToEnd : public testing::Test {
protected:
    CurrentDirectory dir_{CLR_TEST_ROOT};
};

TEST_F(EndToEnd, CommandResultComesBackThroughALibraryOpenedByPath)
{
    Plugin plugin;
    ASSERT_TRUE(plugin.Loaded()) << dlerror();
    ASSERT_EQ(plugin.Open(), S_OK);
    DWORD result = 0;
    ASSERT_EQ(plugin.Command(u"return:-42", &result), S_OK);
    EXPECT_EQ(result, static_cast<DWORD>(-42));
    ASSERT_EQ(plugin.Command(u"json", &result), S_OK);
    EXPECT_EQ(result, 7u);
}

TEST_F(EndToEnd, NotificationFromTheComponentsThreadReachesTheWindowProcedure)
{
    ASSERT_EQ(GetACP(), 936u) << "the test runs with the Chinese ANSI code page";
    Plugin plugin;
    ASSERT_TRUE(plugin.Loaded()) << dlerror();
    ASSERT_EQ(plugin.Open(), S_OK);
    RecordingWindow window;
    ASSERT_NE(window.handle(), nullptr);

    DWORD result = 0;
    ASSERT_EQ(plugin.Command(u"notify-from-thread:" + window.HandleText() + u":1:点歌 晴天", &result), S_OK);
    ASSERT_EQ(plugin.Command(u"notify-from-thread:" + window.HandleText() + u":200:第二行", &result), S_OK);
    ASSERT_TRUE(window.PumpUntil([&] { return window.received().size() == 2; }));

    for (const Notification& n : window.received()) EXPECT_EQ(n.threadId, GetCurrentThreadId());
    // The two senders are threads of their own: either may come first.
    const Notification& first = window.received()[0].code == 1 ? window.received()[0] : window.received()[1];
    const Notification& second = window.received()[0].code == 1 ? window.received()[1] : window.received()[0];
    EXPECT_EQ(first.code, 1u);
    EXPECT_EQ(FromAnsi(first.bytes), u"点歌 晴天");
    EXPECT_EQ(second.code, 200u);
    EXPECT_EQ(FromAnsi(second.bytes), u"第二行");
}

// The host may unload a plug-in and load it again in one process; the
// runtime, which cannot be made twice, carries on. Once with the plug-in
// linked to stay loaded, once with one that dlclose really unloads.
class Reload : public EndToEnd, public testing::WithParamInterface<const char*> {};

TEST_P(Reload, LibraryUnloadedAndLoadedAgainStillReachesTheComponent)
{
    for (int round = 0; round < 3; ++round) {
        {
            Plugin plugin(GetParam());
            ASSERT_TRUE(plugin.Loaded()) << dlerror();
            ASSERT_EQ(plugin.Open(), S_OK) << "round " << round;
            DWORD result = 0;
            ASSERT_EQ(plugin.Command(u"calls", &result), S_OK);
            EXPECT_EQ(result, static_cast<DWORD>(round + 1));
        }
        if (std::string(GetParam()) == CLR_E2E_PLUGIN_UNLOADABLE) {
            EXPECT_EQ(dlopen(GetParam(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the plug-in was unloaded";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Reload, testing::Values(CLR_E2E_PLUGIN, CLR_E2E_PLUGIN_UNLOADABLE),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "StaysLoaded" : "Unloadable");
                         });

}  // namespace
}  // namespace clrtest
