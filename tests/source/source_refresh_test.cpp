// Applying pending changes and drawing: the shared flags, the text version
// that lets every source render every line, and the sprite's corners.
#include <gtest/gtest.h>

#include <limits>

#include "tests/source/allocation_counter.h"
#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;

// Runs ApplyPendingChanges and Draw against a scripted drawing port and a recording host, and
// judges them by the texts measured, the textures requested and the sprites drawn. A new line or a
// raised flag asks for work, the next ApplyPendingChanges takes it up, and Draw shows the texture
// that came of it. The flags are shared between sources, while each source tracks which text it
// has rendered, so the tests call several sources in a set order. The port reads the script as it
// runs, so a test can change the script between two renders.
class SourceRefresh : public SourceFixture {
protected:
    fake::PortScript script;
    fake::Port port{script};
    gfx::ScopedPort scoped{port};

    // Counts renders by their measurements. An empty line, or a render that finds no font,
    // measures nothing and would be missed here.
    int Renders() const { return static_cast<int>(script.measuredTexts.size()); }
};

TEST_F(SourceRefresh, OneSourceRendersWhenTextChangedIsSet)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    EXPECT_EQ(Renders(), 1);
    EXPECT_FALSE(TextChanged);
    Refresh(*source);
    EXPECT_EQ(Renders(), 1) << "nothing changed";

    // The flag alone asks for a render, as after a settings message.
    {
        STATE_LOCK();
        TextChanged = true;
    }
    Refresh(*source);
    EXPECT_EQ(Renders(), 2);
    EXPECT_FALSE(TextChanged);
}

TEST_F(SourceRefresh, EverySourceRendersEveryLineOnce)
{
    const test::SourcePtr a = NewSource(NewData());
    const test::SourcePtr b = NewSource(NewData());
    Refresh(*a);
    Refresh(*b);
    ASSERT_NE(a->GetTexture(), nullptr);
    ASSERT_NE(b->GetTexture(), nullptr) << "the second source shows the line too";
    EXPECT_EQ(graphics.Count("CreateTexture"), 2);

    ShowText(TEXT("next song"));
    Refresh(*a);
    EXPECT_FALSE(TextChanged);
    Refresh(*b);
    Refresh(*a);
    Refresh(*b);
    EXPECT_EQ(script.measuredTexts,
              (std::vector<std::string>{"点歌 Hello", "点歌 Hello", "next song", "next song"}));
    EXPECT_EQ(graphics.Count("SetImage"), 2);

    // A source created later renders the current line at once.
    const test::SourcePtr c = NewSource(NewData());
    Refresh(*c);
    EXPECT_EQ(script.measuredTexts.back(), "next song");
    EXPECT_NE(c->GetTexture(), nullptr);
}

TEST_F(SourceRefresh, SettingsChangedStaysSetAndTheLastLoadedSourceHoldsTheElement)
{
    XElement* first = NewData();
    XElement* second = NewData();
    const test::SourcePtr a = NewSource(first);
    const test::SourcePtr b = NewSource(second);
    Refresh(*a);
    Refresh(*b);
    EXPECT_EQ(SettingsElement, second);
    {
        STATE_LOCK();
        SettingsChanged = true;
    }
    Refresh(*a);
    EXPECT_EQ(SettingsElement, first);
    EXPECT_TRUE(SettingsChanged);
    Refresh(*b);
    EXPECT_EQ(SettingsElement, second);
    EXPECT_TRUE(SettingsChanged);
}

TEST_F(SourceRefresh, ASettingsChangeAloneIsLoadedButNotRendered)
{
    XElement* data = NewData();
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    const int renders = Renders();

    data->SetFloat(TEXT("baseSizeCX"), 64.0f);
    data->SetInt(TEXT("fontSize"), 72);
    {
        STATE_LOCK();
        SettingsChanged = true;
    }
    Refresh(*source);
    EXPECT_EQ(source->GetBaseSize().x, 64.0f);
    EXPECT_EQ(source->GetFontSize(), 72);
    EXPECT_EQ(Renders(), renders);
    ShowText(TEXT("now"));
    Refresh(*source);
    EXPECT_EQ(script.fontsRequested.back().lfHeight, 72);
}

TEST_F(SourceRefresh, DrawScalesTheTextureByTheBoxAgainstTheBaseSize)
{
    script.measuredBox = {0, 0, 100.3f, 45.6f};
    const test::SourcePtr source = NewSource(NewData());
    source->Draw({10, 20}, {64, 64});
    EXPECT_TRUE(graphics.sprites.empty()) << "no texture yet";

    Refresh(*source);
    source->Draw({10, 20}, {64, 64});
    ASSERT_EQ(graphics.sprites.size(), 1u);
    const test::RecordingGraphics::Sprite& sprite = graphics.sprites[0];
    EXPECT_EQ(sprite.texture, source->GetTexture());
    EXPECT_EQ(sprite.color, 0xFFFFFFFFu);
    EXPECT_EQ(sprite.x, 10.0f);
    EXPECT_EQ(sprite.y, 20.0f);
    EXPECT_EQ(sprite.x2, 210.0f);
    EXPECT_EQ(sprite.y2, 112.0f);
}

TEST_F(SourceRefresh, AnUnusableBaseSizeDrawsNothing)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float sides[] = {0.0f, -0.0f, -32.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    for (const float side : sides) {
        for (const WCHAR* key : {TEXT("baseSizeCX"), TEXT("baseSizeCY")}) {
            SCOPED_TRACE(testing::Message() << test::Utf8(key) << " " << side);
            XElement* data = NewData();
            data->SetFloat(key, side);
            const test::SourcePtr source = NewSource(data);
            ShowText(TEXT("line"));
            Refresh(*source);
            ASSERT_NE(source->GetTexture(), nullptr);
            graphics.sprites.clear();
            source->Draw({0, 0}, {64, 64});
            EXPECT_TRUE(graphics.sprites.empty());
        }
    }
}

TEST_F(SourceRefresh, AFailedCreationDrawsNothingUntilAnotherSize)
{
    const test::SourcePtr source = NewSource(NewData());
    graphics.failCreation = true;
    Refresh(*source);
    EXPECT_EQ(source->GetTexture(), nullptr);
    EXPECT_EQ(source->GetTextureSize().width, 100);
    EXPECT_EQ(source->GetTextureSize().height, 50);

    graphics.failCreation = false;
    ShowText(TEXT("same size"));
    Refresh(*source);
    EXPECT_EQ(graphics.Count("CreateTexture"), 1) << "the same size creates nothing";
    source->Draw({0, 0}, {32, 32});
    EXPECT_TRUE(graphics.sprites.empty());

    script.measuredBox = {0, 0, 120, 50};
    ShowText(TEXT("another size"));
    Refresh(*source);
    EXPECT_EQ(graphics.Count("CreateTexture"), 2);
    source->Draw({0, 0}, {32, 32});
    EXPECT_EQ(graphics.sprites.size(), 1u);
}

TEST_F(SourceRefresh, ASteadyFrameTakesNoMemory)
{
    XElement* data = NewData();
    data->SetString(TEXT("font"), TEXT("微软雅黑"));
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    graphics.sprites.reserve(256);  // the recording itself takes no memory in the loop
    for (const bool settingsChanged : {false, true}) {
        SCOPED_TRACE(settingsChanged ? "settings read at every frame" : "nothing changed");
        {
            STATE_LOCK();
            SettingsChanged = settingsChanged;
        }
        const WCHAR* face = source->GetFont().text;
        const long long hostBlocks = HostAllocator().Requests();
        const std::uint64_t allocations = test::AllocationCount();
        for (int frame = 0; frame < 100; ++frame) {
            Refresh(*source);
            source->Draw({0, 0}, {32, 32});
        }
        EXPECT_EQ(test::AllocationCount(), allocations);
        EXPECT_EQ(HostAllocator().Requests(), hostBlocks);
        // The unchanged face name is not copied again.
        EXPECT_EQ(source->GetFont().text, face);
    }
    EXPECT_EQ(Renders(), 1);
    EXPECT_EQ(graphics.sprites.size(), 200u);
}

}  // namespace
