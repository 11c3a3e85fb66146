// The notification protocol, through the real window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "platform/obsapi/xconfig.h"
#include "plugin/room_state_text.h"
#include "plugin/view_texts.h"
#include "tests/support/plugin_fixture.h"

using test::Utf8;

namespace {

// Each test sends WM_COPYDATA messages to the real notification window and then reads the shared
// state they should have changed: the current text, the views, the settings element, the change
// flags and the log. Sender and window share one thread, so the window procedure has finished by
// the time Send returns and its effects can be checked at once. The settings element is created
// for every test but not connected; a test that needs settings assigns it to SettingsElement
// first. The host allocator's live blocks are compared around each test body.
class NotificationTest : public test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        CreateNotifyWindow();  // no runtime host: nothing announced
        ASSERT_NE(NotifyWindow, nullptr);
        data = config.GetRootElement()->CreateElement(TEXT("data"));
        // Taken last, so that the window and the element created above belong to the baseline.
        liveBlocksAtStart = HostAllocator().LiveBlocks();
    }
    void TearDown() override
    {
        // Checked before the base class tears down, so that its cleanup cannot hide a difference.
        EXPECT_EQ(HostAllocator().LiveBlocks(), liveBlocksAtStart);
        PluginTest::TearDown();
    }

    // Sends the bytes as the component does; the answer must be 0.
    void Send(ULONG_PTR code, const void* bytes, DWORD size)
    {
        COPYDATASTRUCT copy = {code, size, const_cast<void*>(bytes)};
        EXPECT_EQ(SendMessageW(NotifyWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 0);
    }
    void Send(ULONG_PTR code, const std::string& text)
    {
        // The extra byte is the terminating NUL, as the protocol's sender counts it.
        Send(code, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

    std::string Current()
    {
        STATE_LOCK();
        return Utf8(CurrentText.c_str());
    }

    XConfig config;
    XElement* data = nullptr;
};

TEST_F(NotificationTest, ShowTextReplacesTheTextFromTheAnsiCodePage)
{
    // A text in each ANSI code page the tests run with: the component encodes
    // in the one the system reports.
    const struct {
        UINT codePage;
        const char* bytes;
        const char* expected;
    } texts[] = {
        {936, "\xD5\xFD\xD4\xDA\xB2\xA5\xB7\xC5: \xC7\xE7\xCC\xEC", "正在播放: 晴天"},  // GBK
        {1252, "Now playing: \xC9t\xE9 \x80 \x93", "Now playing: Été € “"},             // not Latin-1
        {65001, "\xF0\x9F\x8E\xA7 \xEB\xB2\x9A\xEA\xBD\x83 \xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89 \xE6\x99\xB4",
         "🎧 벚꽃 さくら 晴"},  // UTF-8, a character outside the BMP included
    };
    const UINT codePage = GetACP();
    const auto text = std::find_if(std::begin(texts), std::end(texts),
                                   [codePage](const auto& t) { return t.codePage == codePage; });
    // Stops the test here on a code page without a row, before the end iterator would be
    // dereferenced.
    ASSERT_NE(text, std::end(texts)) << "no text for ANSI code page " << codePage;
    SCOPED_TRACE("ANSI code page " + std::to_string(codePage));

    // Cleared first, so that a true flag afterwards can only come from this notification.
    TextChanged = false;
    const std::uint64_t version = TextVersion;
    Send(ShowText, text->bytes);
    EXPECT_EQ(Current(), text->expected);
    EXPECT_TRUE(TextChanged);
    EXPECT_GT(TextVersion, version);
    EXPECT_FALSE(SettingsChanged);
}

TEST_F(NotificationTest, AViewTextIsKeptForItsViewAndLeavesTheLineAlone)
{
    // ANSI like code 1: the view's text in the system's code page.
    const struct {
        UINT codePage;
        std::string bytes;
        std::string expected;
    } texts[] = {
        {936, "\xC7\xE7\xCC\xEC\n\xB5\xBE\xCF\xE3", "晴天\n稻香"},
        {1252, "Et\xE9\nNext", "Eté\nNext"},
        {65001, "晴天 😀\n稻香", "晴天 😀\n稻香"},
    };
    const UINT codePage = GetACP();
    const auto found = std::find_if(std::begin(texts), std::end(texts),
                                    [codePage](const auto& t) { return t.codePage == codePage; });
    ASSERT_NE(found, std::end(texts)) << "no text for ANSI code page " << codePage;
    const std::string& text = found->bytes;
    const std::string& expected = found->expected;
    TextChanged = false;
    const std::uint64_t version = TextVersion;
    // Connected although no setting is sent: a view text wrongly written as a setting would then
    // show up in the key count below.
    SettingsElement = data;

    Send(ShowViewText, "next|" + text);
    // A payload without a bar or with an empty name creates no view, while an empty text after a
    // valid name does. Of the four payloads only "next" and "lyrics" remain, hence the count of 2.
    Send(ShowViewText, "no separator");
    Send(ShowViewText, "|no name");
    Send(ShowViewText, "lyrics|");
    {
        // The block ends the lock's scope before Current() takes the lock itself.
        STATE_LOCK();
        ASSERT_NE(Views.Find(TEXT("next")), nullptr);
        EXPECT_EQ(Utf8(Views.Find(TEXT("next"))->text.c_str()), expected);
        ASSERT_NE(Views.Find(TEXT("lyrics")), nullptr);
        EXPECT_TRUE(Views.Find(TEXT("lyrics"))->text.empty());
        EXPECT_EQ(Views.Count(), 2u);
    }
    // Nothing of the classic line, its flag or the settings changes.
    EXPECT_EQ(Current(), Utf8(HintText.c_str()));
    EXPECT_FALSE(TextChanged);
    EXPECT_EQ(TextVersion, version);
    EXPECT_FALSE(SettingsChanged);
    EXPECT_EQ(XElementAccess::KeyCount(data), 0u);

    // And code 1 leaves the views alone.
    Send(ShowText, "line");
    STATE_LOCK();
    EXPECT_EQ(Utf8(Views.Find(TEXT("next"))->text.c_str()), expected);
}

TEST_F(NotificationTest, RoomStateIsKeptAndToldApartFromTheLine)
{
    std::vector<std::pair<std::string, std::uint64_t>> told;
    RoomStates.SetListener([&told](const RoomStateTexts::Text& text, std::uint64_t version) {
        told.emplace_back(Utf8(text.c_str()), version);
    });
    TextChanged = false;
    SettingsElement = data;
    const std::uint64_t textVersion = TextVersion;
    std::uint64_t before = 0;
    RoomStates.Latest(&before);

    const std::string state = R"({"version":1,"room":"1001","queue":[{"title":"\u6674\u5929"}]})";
    Send(RoomStateText, state);
    // Too long: refused whole, the last good one stays.
    const std::string huge(RoomStateTexts::kMaxLength + 1, ' ');
    Send(RoomStateText, huge);
    Send(RoomStateText, "");
    std::uint64_t version = 0;
    EXPECT_EQ(Utf8(RoomStates.Latest(&version).c_str()), state);
    EXPECT_EQ(version, before + 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, state);
    EXPECT_EQ(told[0].second, version);
    // The longest accepted.
    const std::string longest = "{" + std::string(RoomStateTexts::kMaxLength - 2, ' ') + "}";
    Send(RoomStateText, longest);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(RoomStates.Latest().size(), RoomStateTexts::kMaxLength);

    // The line, its flag, the views and the settings are untouched.
    EXPECT_EQ(Current(), Utf8(HintText.c_str()));
    EXPECT_FALSE(TextChanged);
    EXPECT_EQ(TextVersion, textVersion);
    EXPECT_FALSE(SettingsChanged);
    EXPECT_EQ(XElementAccess::KeyCount(data), 0u);
    {
        STATE_LOCK();
        EXPECT_EQ(Views.Count(), 0u);
    }
    RoomStates.SetListener(nullptr);
    Send(RoomStateText, state);
    EXPECT_EQ(told.size(), 2u) << "no listener, nobody told";
}

TEST_F(NotificationTest, PayloadEndsAtTheFirstNulAndNeverBeyondCbData)
{
    // The expected text ends at the first NUL or after cbData bytes, whichever comes first:
    // "abcdef" with 3 gives "abc", and "ab", NUL, "cd" with 5 gives "ab". The huge counts reach
    // the procedure unchanged, because a send within one thread calls it directly.
    const struct {
        const char* name;
        const char* bytes;
        DWORD size;
        const char* expected;
    } cases[] = {
        {"terminated", "abc", 4, "abc"},
        {"no NUL within cbData", "abcdef", 3, "abc"},
        {"NUL inside", "ab\0cd", 5, "ab"},
        {"cbData 0", "abc", 0, ""},
        {"null lpData", nullptr, 5, ""},
        {"empty text", "", 1, ""},
        // Counts an int would turn negative: the text still ends at its NUL.
        {"cbData 2^31", "big", 0x80000000u, "big"},
        {"cbData 0xFFFFFFFE", "big", 0xFFFFFFFEu, "big"},
        {"cbData 0xFFFFFFFF", "big", 0xFFFFFFFFu, "big"},
        {"null lpData, cbData 0xFFFFFFFF", nullptr, 0xFFFFFFFFu, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextChanged = false;
        Send(ShowText, c.bytes, c.size);
        EXPECT_EQ(Current(), c.expected);
        // Even an empty or null payload counts as a new text, so the flag is raised in every case.
        EXPECT_TRUE(TextChanged);
    }
    // Settings are untouched by text and the window still shows the last one.
    EXPECT_FALSE(SettingsChanged);
}

TEST_F(NotificationTest, SettingsAreSplitAtTheFirstBarAndWrittenOnlyWithKeyAndValue)
{
    SettingsElement = data;
    // Only the first bar separates, so "font|a|b" stores "a|b" under "font". Colours gain a full
    // alpha byte and are stored as signed integers: 0 becomes 0xFF000000, read back as -16777216,
    // and 255 becomes 0xFF0000FF, read back as -16776961. A value of -1 already has all bits set
    // and stays the same.
    const struct {
        ULONG_PTR code;
        const char* payload;
        const WCHAR* key;      // null: nothing written
        const char* expected;  // as read back with GetString
    } cases[] = {
        {SetIntSetting, "fontSize|48", TEXT("fontSize"), "48"},
        {SetIntSetting, "textOpacity|abc", TEXT("textOpacity"), "0"},    // ToInt of a non-number
        {SetIntSetting, "outlineSize|12px", TEXT("outlineSize"), "12"},  // trailing junk ignored
        {SetStringSetting, "font|a|b", TEXT("font"), "a|b"},
        {SetStringSetting, "room_id|123", TEXT("room_id"), "123"},
        {SetColorSetting, "color|0", TEXT("color"), "-16777216"},
        {SetColorSetting, "backgroundColor|255", TEXT("backgroundColor"), "-16776961"},
        {SetColorSetting, "outlineColor|-1", TEXT("outlineColor"), "-1"},
        {SetIntSetting, "bold|", nullptr, nullptr},
        {SetIntSetting, "italic", nullptr, nullptr},
        {SetIntSetting, "|48", nullptr, nullptr},
        {SetStringSetting, "|", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        SettingsChanged = false;
        TextChanged = false;
        // Counted anew for each case, because keys written by earlier rows stay in the element.
        const size_t keysBefore = XElementAccess::KeyCount(data);
        Send(c.code, c.payload);
        // The flag is raised even when the payload lacks a key or a value and nothing is written.
        EXPECT_TRUE(SettingsChanged);
        EXPECT_FALSE(TextChanged);
        if (c.key != nullptr) {
            EXPECT_EQ(Utf8(data->GetString(c.key)), c.expected);
        } else {
            EXPECT_EQ(XElementAccess::KeyCount(data), keysBefore);
        }
    }
    // Still 48 after the later rows: "|48" has no key and must not touch an existing setting.
    EXPECT_EQ(data->GetInt(TEXT("fontSize")), 48);
    EXPECT_EQ(static_cast<UINT>(data->GetInt(TEXT("color"))), 0xFF000000u);
}

TEST_F(NotificationTest, WithoutASettingsElementOnlyTheTextWorks)
{
    // SettingsElement is not assigned in this test. Unlike an incomplete payload, a setting sent
    // in this state does not even raise SettingsChanged, and the log text is dropped as well.
    Send(SetIntSetting, "fontSize|48");
    Send(SetStringSetting, "font|x");
    Send(SetColorSetting, "color|0");
    Send(LogText, "a log line");
    EXPECT_FALSE(SettingsChanged);
    EXPECT_EQ(XElementAccess::KeyCount(data), 0u);
    EXPECT_TRUE(test::LogLines().empty());

    Send(ShowText, "still shown");
    EXPECT_EQ(Current(), "still shown");
}

TEST_F(NotificationTest, LogLinesAreTextNeverAFormat)
{
    // Needed for the log too: without a settings element LogText writes nothing.
    SettingsElement = data;
    Send(LogText, "100% done %s %d %n");
    // The conversions must come back literally. Used as a format, %s, %d and %n would consume
    // arguments that were never passed.
    EXPECT_EQ(test::LogLines(), (std::vector<std::string>{"100% done %s %d %n"}));
}

TEST_F(NotificationTest, CodesAreComparedAsTheWholeValue)
{
    // With an element connected, a setting accepted by mistake would raise SettingsChanged and be
    // noticed.
    SettingsElement = data;
    TextChanged = false;
    // On 64 bits the low half of 0x100000001 is 1, the code of ShowText, so a comparison cut to 32
    // bits would accept it. That value does not fit a 32-bit ULONG_PTR, where the unknown code 7
    // is used instead.
    const ULONG_PTR notOne = (sizeof(ULONG_PTR) == 8) ? static_cast<ULONG_PTR>(0x100000001ULL) : 7;
    Send(notOne, "not shown");
    Send(7, "unknown code");
    // Code 101 with the highest bit set, which is bit 63 or bit 31 depending on the pointer size.
    // Ignoring that bit would make it 101 again.
    Send(static_cast<ULONG_PTR>(101) | (static_cast<ULONG_PTR>(1) << (sizeof(ULONG_PTR) * 8 - 1)),
         "fontSize|1");
    EXPECT_FALSE(TextChanged);
    EXPECT_FALSE(SettingsChanged);
    EXPECT_EQ(Current(), Utf8(HintText.c_str()));
}

TEST_F(NotificationTest, AllocatorFailureDropsOnlyThatNotification)
{
    // Without memory for the text nothing is applied, nothing leaks, and the
    // next notification works.
    HostAllocator().FailNthAllocation(1);
    TextChanged = false;
    // Send still expects the answer 0, so the sender is not told that the text was dropped.
    Send(ShowText, "lost");
    EXPECT_FALSE(TextChanged);
    // The failure was armed for one allocation only, so this one succeeds without any reset.
    Send(ShowText, "arrives");
    EXPECT_EQ(Current(), "arrives");
}

TEST_F(NotificationTest, OtherMessages)
{
    // 1029 (WM_USER + 5) logs its fixed line whatever its parameters; its
    // neighbours are the default procedure's.
    EXPECT_EQ(SendMessageW(NotifyWindow, 1029, 12, 34), 0);
    EXPECT_EQ(SendMessageW(NotifyWindow, 1029, 0, 0), 0);
    EXPECT_EQ(SendMessageW(NotifyWindow, 1028, 0, 0), 0);
    EXPECT_EQ(SendMessageW(NotifyWindow, 1030, 0, 0), 0);
    // Exactly two lines, one for each 1029; 1028 and 1030 add none. This message logs without a
    // settings element, unlike LogText.
    EXPECT_EQ(test::LogLines(), (std::vector<std::string>{"my message..", "my message.."}));

    // WM_CLOSE destroys the window, and nothing asks the host's loop to end.
    HWND window = NotifyWindow;
    // Uses the copied handle, because NotifyWindow is null once the window is gone and IsWindow
    // still needs the old value.
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(NotifyWindow, nullptr);
    MSG msg;
    // The filter admits WM_QUIT alone, so other messages left in the queue cannot affect the
    // result.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
