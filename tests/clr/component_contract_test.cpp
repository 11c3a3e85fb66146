// The managed component MirovanMusicBLL.dll through the hosting interfaces,
// as the plug-in drives it: relative path from the host's folder, "init:"
// with a window, then the other commands. One process per case.
#include <gtest/gtest.h>
#include <metahost.h>

#include <string>

#include "tests/clr/clr_test_support.h"

namespace clrtest {
namespace {

constexpr WCHAR kAssembly[] = u".\\plugins\\MirovanMusic\\MirovanMusicBLL.dll";
constexpr WCHAR kType[] = u"MirovanMusicBLL.MirovanMusicBLL";
constexpr WCHAR kMethod[] = u"Command";

// The settings message of a source with no stored keys: 30 fields.
constexpr WCHAR kDefaultSettings[] =
    u"Set:{|}宋体{|}-28672{|}40{|}100{|}-16777216{|}0{|}0{|}0{|}0{|}1{|}1{|}1{|}1{|}1{|}1{|}60{|}1{|}1{|}1{|}"
    u"1{|}"
    u"@@@{|}@@@{|}{|}1{|}6{|}0{|}100{|}-8355712{|}2";

// The first field is "123" and the loop adds the other count - 1, so 1 gives "Set:123" and 3 gives
// "Set:123{|}1{|}1".
std::u16string WithFields(int count)
{
    std::u16string message = u"Set:123";
    for (int i = 1; i < count; ++i) message += u"{|}1";
    return message;
}

// Opens and starts the runtime for each case. The members are built before SetUp runs, so the
// working directory that kAssembly is relative to is already in place when the first command goes
// out.
class Component : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runtime_.Open(), S_OK);
        ASSERT_EQ(runtime_.runtimeHost->Start(), S_OK);
        ASSERT_NE(window_.handle(), nullptr);
    }

    DWORD Send(const std::u16string& command)
    {
        // Preset to a value that no case expects, so a call that leaves the result unwritten
        // cannot pass for a 0.
        DWORD result = 0xDEADBEEF;
        EXPECT_EQ(runtime_.runtimeHost->ExecuteInDefaultAppDomain(kAssembly, kType, kMethod, command.c_str(),
                                                                  &result),
                  S_OK)
            << "command delivered";
        return result;
    }

    // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
    void Init() { ASSERT_EQ(Send(u"init:" + window_.HandleText()), 0u); }

    // The log lines (code 200) received so far, as UTF-16.
    std::vector<std::u16string> LogLines() const
    {
        std::vector<std::u16string> lines;
        for (const Notification& n : window_.received()) {
            if (n.code == 200) lines.push_back(FromAnsi(n.bytes));
        }
        return lines;
    }

    Runtime runtime_;
    CurrentDirectory dir_{MIROVAN_TEST_HOST_ROOT};
    RecordingWindow window_;
};

TEST_F(Component, ThirtyFieldsAreTakenQuietly)
{
    Init();
    EXPECT_EQ(Send(kDefaultSettings), 0u);
    EXPECT_EQ(Send(WithFields(30)), 0u);
    EXPECT_TRUE(window_.received().empty());
}

class WrongFieldCount : public Component, public testing::WithParamInterface<int> {};

TEST_P(WrongFieldCount, IsLoggedWithTheCountAndIgnored)
{
    Init();
    EXPECT_EQ(Send(WithFields(GetParam())), 0u);
    const auto lines = LogLines();
    // Must stay an ASSERT, because lines[0] is read below.
    ASSERT_EQ(lines.size(), 1u);
    // Counts notifications of every code, so the log line is also the only thing that was sent.
    EXPECT_EQ(window_.received().size(), 1u);
    const std::string count = std::to_string(GetParam()) + " fields instead of 30";
    EXPECT_NE(lines[0].find(std::u16string(count.begin(), count.end())), std::u16string::npos);
    // The test never pumps, yet the line is here: the window procedure ran on this thread before
    // Send returned.
    EXPECT_EQ(window_.received()[0].threadId, GetCurrentThreadId());
}

// A message without a separator, and the counts on either side of 30.
INSTANTIATE_TEST_SUITE_P(Counts, WrongFieldCount, testing::Values(1, 29, 31));

TEST_F(Component, AFieldThatIsNoIntegerIsLogged)
{
    Init();
    std::u16string message = kDefaultSettings;
    // Swaps one field's text without touching a separator, so the count stays 30 and only the
    // number can be at fault.
    message.replace(message.find(u"-28672"), 6, u"orange");
    EXPECT_EQ(Send(message), 0u);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"orange"), std::u16string::npos);
    // An integer beyond 32 bits is no signed 32-bit value either.
    message = kDefaultSettings;
    // 4294901760 is 0xFFFF0000, above the signed maximum 2147483647. Cut to 32 bits it would read
    // as -65536, so a parser that wraps would accept it.
    message.replace(message.find(u"-28672"), 6, u"4294901760");
    EXPECT_EQ(Send(message), 0u);
    // The list keeps growing, so 2 means one new line for this message.
    EXPECT_EQ(LogLines().size(), 2u);
}

// Uses a message of 29 fields as the trigger because, once "init:" has named a window, it yields
// exactly one notification. The count must stay 0 before Init and stay at 1 after "quit".
TEST_F(Component, NothingIsSentBeforeInitOrAfterQuit)
{
    EXPECT_EQ(Send(WithFields(29)), 0u);
    EXPECT_TRUE(window_.received().empty());
    Init();
    EXPECT_EQ(Send(WithFields(29)), 0u);
    EXPECT_EQ(window_.received().size(), 1u);
    EXPECT_EQ(Send(u"quit"), 0u);
    EXPECT_EQ(Send(WithFields(29)), 0u);
    EXPECT_EQ(window_.received().size(), 1u);
}

struct CommandCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    const char16_t* command;
    // The component's int seen as a DWORD: 0xFFFFFFFF is -1 and 0xFFFFFFFE is -2.
    DWORD expected;
};

class CommandResult : public Component, public testing::WithParamInterface<CommandCase> {};

// Each command runs after a valid "init:" and a full settings message, so its result does not come
// from a component that was never set up.
TEST_P(CommandResult, IsTheDocumentedValue)
{
    Init();
    EXPECT_EQ(Send(kDefaultSettings), 0u);
    EXPECT_EQ(Send(GetParam().command), GetParam().expected);
    // No command ends in the entry's own failure handler.
    for (const auto& line : LogLines()) EXPECT_EQ(line.find(u"Command failed"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandResult,
                         testing::Values(CommandCase{"Start", u"start", 0u}, CommandCase{"Stop", u"stop", 0u},
                                         CommandCase{"Quit", u"quit", 0u},
                                         CommandCase{"LowerCaseShowForm", u"showform", 0xFFFFFFFFu},
                                         CommandCase{"UpperCaseStart", u"START", 0xFFFFFFFFu},
                                         CommandCase{"Empty", u"", 0xFFFFFFFFu},
                                         CommandCase{"InitWithoutNumber", u"init:x", 0xFFFFFFFEu},
                                         CommandCase{"InitLowest", u"init:-2147483648", 0u}),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                             return std::string(info.param.name);
                         });

// Each field of the message lands in its own property: a message whose
// fields all differ, checked by a probe built from the component's parser.
struct ProbeCase {
    const char* name;
    std::u16string body;
    DWORD expected;  // 0: all fields in place; -1: rejected
};

class SettingsFields : public testing::TestWithParam<ProbeCase> {};

// Builds 30 fields that differ from one another, so two swapped fields cannot go unnoticed. Fields
// 2, 22, 23 and 24 are text, such as "text2"; the others are numbers, such as -3007 for field 3.
std::u16string DistinctBody(const std::u16string& firstText)
{
    std::u16string body = firstText;
    for (int field = 2; field <= 30; ++field) {
        const bool text = field == 2 || field == 22 || field == 23 || field == 24;
        const std::string value = text ? "text" + std::to_string(field) : std::to_string(-1000 * field - 7);
        body += u"{|}" + std::u16string(value.begin(), value.end());
    }
    return body;
}

TEST_P(SettingsFields, ParseIntoTheirProperties)
{
    Runtime runtime;
    ASSERT_EQ(runtime.Open(), S_OK);
    ASSERT_EQ(runtime.runtimeHost->Start(), S_OK);
    // The probe's path below is relative, so this must come before the call.
    CurrentDirectory dir(CLR_TEST_ROOT);
    DWORD result = 0xDEADBEEF;
    ASSERT_EQ(runtime.runtimeHost->ExecuteInDefaultAppDomain(u".\\plugins\\ClrTests\\SettingsProbe.dll",
                                                             u"ClrTests.SettingsProbe", u"Command",
                                                             GetParam().body.c_str(), &result),
              S_OK);
    EXPECT_EQ(result, GetParam().expected);
}

// The bodies carry no "Set:", hence the substr(4). The extreme case also has empty text fields and
// a leading plus, "+5", which are accepted. In the last case the final field is "-30007"; the
// character at size - 5 is its 3, so it becomes "- 0007" while the field count stays 30.
INSTANTIATE_TEST_SUITE_P(
    Bodies, SettingsFields,
    testing::Values(
        ProbeCase{"AllDistinct", DistinctBody(u"123"), 0u},
        ProbeCase{"EmptyStrings", std::u16string(kDefaultSettings).substr(4), 0u},
        ProbeCase{"ExtremeIntegers",
                  u"{|}{|}-2147483648{|}2147483647{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}0{|}"
                  u"0{|}0{|}0{|}0{|}a{|}b{|}c{|}0{|}0{|}0{|}0{|}0{|}+5",
                  0u},
        ProbeCase{"SpaceInsideANumber", DistinctBody(u"1").replace(DistinctBody(u"1").size() - 5, 1, u" "),
                  0xFFFFFFFFu}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clrtest
