// Creation, settings, destruction, start and stop of the song-request source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "settings/settings_keys.h"
#include "tests/source/source_fixture.h"
#include "tests/support/fake_clr.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;
using test::Utf8;

// Follows a source from creation to destruction and checks what it shares with the rest of the
// plug-in. Creating a source loads its settings and makes its element the SettingsElement, unless
// the configuration form is open; destroying it clears that pointer if it is still its own.
// Loading changes the stored values, but textures and fonts are not requested until
// ApplyPendingChanges. The start and stop tests add a fake runtime host and compare the commands
// it receives.
class SourceLifecycle : public SourceFixture {};

// Records every block the source and its fields take from the host allocator.
class TracingAllocator final : public Alloc {
public:
    explicit TracingAllocator(Alloc* inner) : inner(inner) {}
    void* _Allocate(size_t size) override
    {
        void* block = inner->_Allocate(size);
        // live holds the blocks still in use, while sizes keeps the size of each block handed out,
        // even after it was freed.
        if (block != nullptr) live.insert(block), sizes.push_back(size);
        return block;
    }
    void _Free(void* block) override
    {
        if (block != nullptr) {
            // erase returns 0 for an unknown block, so a second free of the same block fails here
            // as well.
            EXPECT_EQ(live.erase(block), 1u) << "freed a block never handed out";
        }
        inner->_Free(block);
    }
    Alloc* inner;
    std::set<void*> live;
    std::vector<size_t> sizes;
};

// Swaps the global MainAllocator for the length of a scope. Blocks taken inside have to be freed
// inside too, or they would go back to a different allocator. Copying is ruled out because each
// copy would restore the pointer again.
class ScopedAllocator {
public:
    explicit ScopedAllocator(Alloc& allocator) : previous(MainAllocator) { MainAllocator = &allocator; }
    ~ScopedAllocator() { MainAllocator = previous; }
    ScopedAllocator(const ScopedAllocator&) = delete;
    ScopedAllocator& operator=(const ScopedAllocator&) = delete;

private:
    Alloc* previous;
};

TEST_F(SourceLifecycle, TakesItsMemoryFromTheHostAllocatorAndGivesItBack)
{
    // Created before the tracing starts, so that the settings tree's own blocks are not counted.
    XElement* data = NewData();
    TracingAllocator tracing(MainAllocator);
    {
        ScopedAllocator scoped(tracing);
        ImageSource* source = CreateSource(data);
        ASSERT_NE(source, nullptr);
        // Looks up the address of the whole object, since a base class pointer need not equal the
        // start of the block.
        EXPECT_EQ(tracing.live.count(static_cast<void*>(dynamic_cast<MirovanMusicImage*>(source))), 1u);
        EXPECT_NE(std::find(tracing.sizes.begin(), tracing.sizes.end(), sizeof(MirovanMusicImage)),
                  tracing.sizes.end());
        // The host deletes through the base class.
        delete source;
    }
    EXPECT_TRUE(tracing.live.empty()) << tracing.live.size() << " blocks not given back";
}

TEST_F(SourceLifecycle, NoObjectWhenTheAllocatorHasNoMemory)
{
    XElement* data = NewData();
    const long before = HostAllocator().LiveBlocks();
    // Makes the very next allocation fail. The element already exists by now, so the failure hits
    // the source itself.
    HostAllocator().FailNthAllocation(1);
    ImageSource* source = CreateSource(data);
    HostAllocator().ResetFaults();
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(HostAllocator().LiveBlocks(), before);
    // Nothing was constructed, so nothing was loaded.
    EXPECT_EQ(SettingsElement, nullptr);
}

TEST_F(SourceLifecycle, LoadsTheDrawingDefaultsWhenNoKeyIsStored)
{
    const test::SourcePtr source = NewSource(NewData());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Utf8(source->GetFont().c_str()), "宋体");
    EXPECT_EQ(source->GetFontSize(), 40);
    // The same default as the -28672 in the settings message, here as an unsigned value.
    EXPECT_EQ(source->GetColor(), 0xFFFF9000u);
    EXPECT_EQ(source->GetBaseSize().x, 32.0f);
    EXPECT_EQ(source->GetBaseSize().y, 32.0f);
    EXPECT_FALSE(source->IsOutlined());
    EXPECT_FALSE(source->IsBold());
    // Loading does not render, so there is no texture and its size is zero.
    EXPECT_EQ(source->GetTexture(), nullptr);
    EXPECT_EQ(source->GetTextureSize().width, 0);
    EXPECT_EQ(source->GetTextureSize().height, 0);
}

TEST_F(SourceLifecycle, OutlineOnlyForExactlyOneAndStylesForAnyNonZero)
{
    struct Case {
        int stored;
        bool outline;
        bool bold;
    };
    // 2 and -1 separate the two rules: the outline compares with 1, while bold accepts anything
    // but 0.
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, true}};
    for (const Case& c : cases) {
        XElement* data = NewData();
        data->SetInt(TEXT("outline"), c.stored);
        data->SetInt(TEXT("bold"), c.stored);
        const test::SourcePtr source = NewSource(data);
        EXPECT_EQ(source->IsOutlined(), c.outline) << c.stored;
        EXPECT_EQ(source->IsBold(), c.bold) << c.stored;
    }
}

TEST_F(SourceLifecycle, DrawsWithTheStoredFontStyle)
{
    fake::PortScript script;
    fake::Port port(script);
    gfx::ScopedPort scoped(port);
    XElement* data = NewData();
    data->SetString(TEXT("font"), TEXT("黑体 with a face name far longer than thirty-one characters"));
    data->SetInt(TEXT("fontSize"), 55);
    data->SetInt(TEXT("bold"), 1);
    data->SetInt(TEXT("italic"), 3);
    data->SetInt(TEXT("underline"), 1);
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);

    ASSERT_EQ(script.fontsRequested.size(), 1u);
    const LOGFONTW& font = script.fontsRequested[0];
    EXPECT_EQ(font.lfHeight, 55);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfQuality, 4);
    EXPECT_EQ(font.lfCharSet, 0);
    EXPECT_EQ(font.lfWidth, 0);
    // Bounded to 31 characters and terminated.
    EXPECT_EQ(Utf8(font.lfFaceName), "黑体 with a face name far longer ");
}

TEST_F(SourceLifecycle, MakesItsElementTheSettingsElement)
{
    XElement* first = NewData();
    XElement* second = NewData();
    const test::SourcePtr a = NewSource(first);
    EXPECT_EQ(SettingsElement, first);
    const test::SourcePtr b = NewSource(second);
    EXPECT_EQ(SettingsElement, second);
    // The source that loaded last is the current one, so reloading the first takes the place back
    // from the second.
    a->LoadSettings();
    EXPECT_EQ(SettingsElement, first);
}

TEST_F(SourceLifecycle, LeavesTheConfiguredElementWhileTheFormIsOpen)
{
    XElement* configured = NewData();
    XElement* other = NewData();
    const test::SourcePtr a = NewSource(configured);
    {
        STATE_LOCK();
        ConfigurationOpen = true;
    }
    // Loading still takes place for this source, but it must not redirect the open form to another
    // element.
    const test::SourcePtr b = NewSource(other);
    EXPECT_EQ(SettingsElement, configured);
    {
        STATE_LOCK();
        ConfigurationOpen = false;
    }
    // With the form closed, the same source can claim the place by loading again.
    b->LoadSettings();
    EXPECT_EQ(SettingsElement, other);
}

TEST_F(SourceLifecycle, DestructionClearsOnlyItsOwnSettingsElement)
{
    XElement* first = NewData();
    XElement* second = NewData();
    test::SourcePtr a = NewSource(first);
    test::SourcePtr b = NewSource(second);
    // The second source loaded last, so the first has nothing of its own to clear.
    a.reset();
    EXPECT_EQ(SettingsElement, second) << "another source's element stays";
    b.reset();
    EXPECT_EQ(SettingsElement, nullptr) << "must not name the element of a source that is gone";
}

TEST_F(SourceLifecycle, LoadSettingsAloneNeverRenders)
{
    fake::PortScript script;
    fake::Port port(script);
    gfx::ScopedPort scoped(port);
    XElement* data = NewData();
    const test::SourcePtr source = NewSource(data);
    Refresh(*source);
    ASSERT_EQ(graphics.Count("CreateTexture"), 1);

    data->SetInt(TEXT("fontSize"), 80);
    source->LoadSettings();
    EXPECT_EQ(source->GetFontSize(), 80);
    EXPECT_EQ(graphics.journal.events.size(), 1u);
    EXPECT_EQ(script.fontsRequested.size(), 1u);
}

TEST_F(SourceLifecycle, ReloadingAnUnchangedFontKeepsItsText)
{
    XElement* data = NewData();
    data->SetString(TEXT("font"), TEXT("微软雅黑"));
    const test::SourcePtr source = NewSource(data);
    // The address of the text is compared, not its content: an unchanged address shows that the
    // buffer was not replaced.
    const WCHAR* face = source->GetFont().text;
    source->LoadSettings();
    EXPECT_EQ(source->GetFont().text, face) << "copied again although unchanged";

    struct Case {
        const WCHAR* stored;
        const char* loaded;
    };
    // Each row is compared with the one before it. 微软 is a prefix of the current name, and the
    // next row extends that prefix, so a comparison that stops at the shorter length would miss
    // both changes. The empty name must load as empty, because the default is for a missing key.
    const Case cases[] = {
        {TEXT("微软"), "微软"}, {TEXT("微软雅黑x"), "微软雅黑x"}, {TEXT(""), ""}, {TEXT("宋体"), "宋体"}};
    for (const Case& c : cases) {
        data->SetString(TEXT("font"), c.stored);
        source->LoadSettings();
        EXPECT_EQ(Utf8(source->GetFont().c_str()), c.loaded);
        EXPECT_EQ(source->GetFont().IsEmpty(), c.stored[0] == 0);
    }
}

TEST_F(SourceLifecycle, AdvanceChangesNothing)
{
    const test::SourcePtr source = NewSource(NewData());
    // The fixture leaves TextChanged set, so there is pending work that Advance has to leave
    // alone.
    source->Advance(0.5f);
    EXPECT_EQ(source->GetTexture(), nullptr);
    EXPECT_TRUE(graphics.journal.events.empty());
}

class SourceStartStop : public SourceFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because it resets RuntimeHost to null.
        SourceFixture::SetUp();
        STATE_LOCK();
        RuntimeHost = &runtime.host;
    }
    // Outlives its use as RuntimeHost: TearDown resets the pointer before the members are
    // destroyed.
    fake::Runtime runtime;
};

TEST_F(SourceStartStop, StartSendsTheSettingsThenStart)
{
    const test::SourcePtr source = NewSource(NewData());
    {
        STATE_LOCK();
        // The fixture starts with true, which would hide whether StartComponent sets it.
        TextChanged = false;
    }
    const std::uint64_t version = TextVersion;
    source->StartComponent();
    ASSERT_EQ(runtime.host.commands.size(), 2u);
    EXPECT_EQ(runtime.host.commands[0].rfind("Set:", 0), 0u) << runtime.host.commands[0];
    EXPECT_EQ(runtime.host.commands[1], "start");
    EXPECT_TRUE(SettingsChanged);
    EXPECT_TRUE(TextChanged);
    EXPECT_GT(TextVersion, version);
}

TEST_F(SourceStartStop, StartWithoutASettingsElementSendsStartAlone)
{
    const test::SourcePtr source = NewSource(NewData());
    {
        STATE_LOCK();
        // Creating the source has just set this pointer, so it is cleared by hand to reach the
        // case without an element.
        SettingsElement = nullptr;
    }
    source->StartComponent();
    EXPECT_EQ(runtime.host.commands, std::vector<std::string>{"start"});
    EXPECT_FALSE(SettingsChanged);
}

TEST_F(SourceStartStop, StopSendsStopAlone)
{
    const test::SourcePtr source = NewSource(NewData());
    source->StopComponent();
    EXPECT_EQ(runtime.host.commands, std::vector<std::string>{"stop"});
    // Also shows that creating a source does not raise the flag.
    EXPECT_FALSE(SettingsChanged);
}

TEST_F(SourceStartStop, NothingIsSentWithoutARuntimeHost)
{
    const test::SourcePtr source = NewSource(NewData());
    {
        STATE_LOCK();
        // Undoes the fixture's SetUp; the fake host itself stays alive, so its empty command list
        // can still be checked.
        RuntimeHost = nullptr;
    }
    source->StartComponent();
    source->StopComponent();
    EXPECT_TRUE(runtime.host.commands.empty());
}

}  // namespace
