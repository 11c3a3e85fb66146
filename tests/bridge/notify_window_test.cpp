// The notification window and its class as the system holds them after
// CreateNotifyWindow: every attribute the component and the system rely on.
#include <gtest/gtest.h>

#include <string>

#include "bridge/notify_window.h"
#include "tests/support/plugin_fixture.h"

namespace {

const WCHAR* const kName = TEXT("MirovanMusic Message-Only-Window");

class NotifyWindowAttributes : public test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        // The plug-in's own module is not where the class goes.
        ModuleInstance = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x5A5A0000));
        CreateNotifyWindow();
        ASSERT_NE(NotifyWindow, nullptr);
    }
    void TearDown() override
    {
        ModuleInstance = nullptr;
        PluginTest::TearDown();
    }
};

TEST_F(NotifyWindowAttributes, TheClassIsRegisteredUnderTheProcessModule)
{
    WNDCLASSW windowClass{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), kName, &windowClass));
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW));
    EXPECT_EQ(windowClass.style, 3u);
    EXPECT_EQ(windowClass.lpfnWndProc, &NotifyWindowProc);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
    EXPECT_EQ(windowClass.hIcon, LoadIconW(nullptr, IDI_APPLICATION));
    EXPECT_EQ(windowClass.hCursor, LoadCursorW(nullptr, IDC_CROSS));
    EXPECT_EQ(windowClass.hbrBackground, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
}

TEST_F(NotifyWindowAttributes, TheWindowIsAHiddenTopLevelWindowOfTheProcessModule)
{
    const HWND window = NotifyWindow;
    // Windows adds WS_CLIPSIBLINGS to every top-level window and
    // WS_EX_WINDOWEDGE to one with a caption; the rest is what was asked.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & ~DWORD{WS_CLIPSIBLINGS};
    const auto exStyle =
        static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & ~DWORD{WS_EX_WINDOWEDGE};
    EXPECT_EQ(style, 0x00FF0000u) << std::hex << style;
    EXPECT_EQ(exStyle, 0u) << std::hex << exStyle;
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_HINSTANCE),
              reinterpret_cast<LONG_PTR>(GetModuleHandleW(nullptr)));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_ID), 0) << "no menu";
    EXPECT_EQ(GetParent(window), nullptr);
#if defined(_WIN32)
    // Another program may have a window of this class on the same desktop:
    // the window is judged by itself.
    WCHAR text[64] = {};
    ASSERT_GT(GetClassNameW(window, text, 64), 0);
    EXPECT_EQ(std::wstring(text), std::wstring(kName));
    ASSERT_GT(GetWindowTextW(window, text, 64), 0);
    EXPECT_EQ(std::wstring(text), std::wstring(kName));
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow()) << "not a message-only window";
#else
    // Top-level, not message-only, with the class's name as its title: the
    // search by class and title finds it.
    EXPECT_EQ(FindWindowW(kName, kName), window);
#endif
}

}  // namespace
