// Sources that show a view: each renders the changes of its own view once,
// the classic line still reaches every source without a view, and a settings
// message renders them all again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/configuration.h"
#include "tests/source/allocation_counter.h"
#include "settings/settings_message.h"
#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;

class SourceViews : public SourceFixture {
protected:
    fake::PortScript script;
    fake::Port port{script};
    gfx::ScopedPort scoped{port};

    // What the component's code 2 does.
    static void ShowView(const std::u16string& payload)
    {
        STATE_LOCK();
        Views.Apply(ViewTexts::TextView(reinterpret_cast<const WCHAR*>(payload.data()), payload.size()));
    }

    test::SourcePtr NewViewSource(const WCHAR* view)
    {
        XElement* data = NewData();
        if (view != nullptr) data->SetString(TEXT("view"), view);
        return NewSource(data);
    }

    // The texts rendered since the last call.
    std::vector<std::string> Rendered()
    {
        std::vector<std::string> texts(script.measuredTexts.begin() + static_cast<long>(seen),
                                       script.measuredTexts.end());
        seen = script.measuredTexts.size();
        return texts;
    }
    std::size_t seen = 0;
};

using Texts = std::vector<std::string>;

TEST_F(SourceViews, AViewsTextReachesOnlyTheSourcesShowingIt)
{
    const test::SourcePtr classic = NewViewSource(nullptr);
    const test::SourcePtr queue = NewViewSource(TEXT("next"));
    const test::SourcePtr lyrics = NewViewSource(TEXT("lyrics"));
    EXPECT_TRUE(classic->GetView().IsEmpty());
    EXPECT_EQ(test::Utf8(queue->GetView().c_str()), "next");

    // First refresh: the classic line, and two views not sent yet (empty:
    // nothing is measured for them, a transparent image each).
    Refresh(*classic);
    Refresh(*queue);
    Refresh(*lyrics);
    EXPECT_EQ(Rendered(), (Texts{"点歌 Hello"}));
    EXPECT_NE(queue->GetTexture(), nullptr);
    EXPECT_NE(lyrics->GetTexture(), nullptr);

    ShowView(u"next|1. 晴天 · 小明\n2. 稻香 · 小红");
    for (int frame = 0; frame < 3; ++frame) {
        Refresh(*classic);
        Refresh(*queue);
        Refresh(*lyrics);
    }
    EXPECT_EQ(Rendered(), (Texts{"1. 晴天 · 小明\n2. 稻香 · 小红"})) << "only the queue renders, once";
    EXPECT_FALSE(TextChanged) << "the classic flag is the line's";

    // A code-1 line reaches the classic source only.
    ShowText(TEXT("new line"));
    for (int frame = 0; frame < 3; ++frame) {
        Refresh(*queue);
        Refresh(*lyrics);
        Refresh(*classic);
    }
    EXPECT_EQ(Rendered(), (Texts{"new line"}));

    ShowView(u"lyrics|故事的小黄花");
    ShowView(u"unknown-view|nobody shows this");
    Refresh(*lyrics);
    Refresh(*queue);
    Refresh(*classic);
    EXPECT_EQ(Rendered(), (Texts{"故事的小黄花"}));
}

TEST_F(SourceViews, TwoSourcesOfOneViewEachRenderEveryChangeOnce)
{
    const test::SourcePtr a = NewViewSource(TEXT("nowplaying"));
    const test::SourcePtr b = NewViewSource(TEXT("nowplaying"));
    Refresh(*a);
    Refresh(*b);
    Rendered();
    ShowView(u"nowplaying|晴天");
    Refresh(*a);
    Refresh(*a);
    ShowView(u"nowplaying|稻香");
    Refresh(*b);  // b missed 晴天: it shows the latest
    Refresh(*a);
    Refresh(*b);
    Refresh(*a);
    EXPECT_EQ(Rendered(), (Texts{"晴天", "稻香", "稻香"}));
}

TEST_F(SourceViews, TheClassicLineIsAnEmptyViewOrLineAndAnyOtherNameShowsItsView)
{
    const test::SourcePtr none = NewViewSource(nullptr);
    const test::SourcePtr empty = NewViewSource(TEXT(""));
    const test::SourcePtr line = NewViewSource(TEXT("line"));
    const test::SourcePtr unknown = NewViewSource(TEXT("Line"));
    for (MirovanMusicImage* s : {none.get(), empty.get(), line.get()}) EXPECT_TRUE(s->GetView().IsEmpty());
    EXPECT_EQ(test::Utf8(unknown->GetView().c_str()), "Line");
    for (MirovanMusicImage* s : {none.get(), empty.get(), line.get(), unknown.get()})
        Refresh(*s);
    EXPECT_EQ(Rendered(), (Texts{"点歌 Hello", "点歌 Hello", "点歌 Hello"}))
        << "a view nobody sent shows nothing";
}

TEST_F(SourceViews, ASettingsMessageRendersViewsAgainAndAViewChangeIsLoaded)
{
    XElement* data = NewData();
    data->SetString(TEXT("view"), TEXT("lyrics"));
    const test::SourcePtr source = NewSource(data);
    ShowView(u"lyrics|一句");
    ShowView(u"next|队列");
    Refresh(*source);
    Refresh(*source);
    EXPECT_EQ(Rendered(), (Texts{"一句"}));

    // The settings message: new settings are loaded and rendered.
    data->SetInt(TEXT("fontSize"), 64);
    {
        STATE_LOCK();
        SettingsElement = data;
    }
    SendSettings();
    Refresh(*source);
    Refresh(*source);
    EXPECT_EQ(Rendered(), (Texts{"一句"}));
    EXPECT_EQ(script.fontsRequested.back().lfHeight, 64);

    // Another view chosen (as the form's notification writes it): loaded at
    // the next refresh and rendered at once, without any text change.
    data->SetString(TEXT("view"), TEXT("next"));
    Refresh(*source);
    EXPECT_EQ(Rendered(), (Texts{"队列"}));
    // And back to the classic line.
    data->SetString(TEXT("view"), TEXT("line"));
    Refresh(*source);
    Refresh(*source);
    EXPECT_EQ(Rendered(), (Texts{"点歌 Hello"}));
}

TEST_F(SourceViews, TheSizeRuleAppliesToTheWholeBlock)
{
    // A three-line queue measured as one block: the box is the image.
    script.measuredBox = {0, 0, 301.2f, 150.4f};
    const test::SourcePtr source = NewViewSource(TEXT("next"));
    ShowView(u"next|1. a\n2. b\n3. c");
    Refresh(*source);
    EXPECT_EQ(Rendered(), (Texts{"1. a\n2. b\n3. c"}));
    EXPECT_EQ(source->GetTextureSize().width, 302);
    EXPECT_EQ(source->GetTextureSize().height, 150);
}

TEST_F(SourceViews, TheBaseSizeIsMeasuredWithTheViewsText)
{
    XElement* data = NewData();
    const test::SourcePtr source = NewSource(data);
    {
        STATE_LOCK();
        SettingsElement = data;
    }
    script.measuredBox = {0, 0, 100, 50};
    MeasureBaseSize();
    data->SetString(TEXT("view"), TEXT("next"));
    ShowView(u"next|1. a\n2. b");
    MeasureBaseSize();
    data->SetString(TEXT("view"), TEXT("lyrics"));
    MeasureBaseSize();  // nothing sent for it: the hint, as for an empty line
    EXPECT_EQ(Rendered(), (Texts{"点歌 Hello", "1. a\n2. b", "输入房间号并点击启动按钮开始运行"}));
}

TEST_F(SourceViews, ASteadyFrameOfAViewTakesNoMemory)
{
    XElement* data = NewData();
    data->SetString(TEXT("view"), TEXT("next"));
    const test::SourcePtr source = NewSource(data);
    ShowView(u"next|1. a\n2. b");
    Refresh(*source);
    graphics.sprites.reserve(256);
    {
        STATE_LOCK();
        SettingsChanged = true;  // the settings, the view among them, read at every frame
    }
    const WCHAR* view = source->GetView().text;
    const long long hostBlocks = HostAllocator().Requests();
    const std::uint64_t allocations = test::AllocationCount();
    int copies = 0;
    for (int frame = 0; frame < 100; ++frame) {
        Refresh(*source);
        source->Draw({0, 0}, {32, 32});
        if (source->GetView().text != view) ++copies;
    }
    EXPECT_EQ(test::AllocationCount(), allocations);
    EXPECT_EQ(HostAllocator().Requests(), hostBlocks);
    // The unchanged view name is not copied again (Strings take malloc's
    // memory, which the counters above don't see).
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(Rendered(), (Texts{"1. a\n2. b"}));
}

}  // namespace
