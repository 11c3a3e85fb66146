// The settings message and when it is sent.
#include <gtest/gtest.h>

#include <string>

#include "platform/obsapi/xconfig.h"
#include "settings/settings_message.h"
#include "tests/support/fake_clr.h"
#include "tests/support/plugin_fixture.h"

using test::Utf8;

namespace {

// Checks the text that FormatSettingsMessage builds from a "data" element and the conditions under
// which SendSettings passes it to the runtime host. The message is "Set:" followed by 30 fields in
// a fixed order, joined by "{|}", with a default standing in for each key that is not stored. This
// constant is the message of an empty element and serves both the formatting and the sending
// tests. The tests change keys of one element and format it again, since the message is built from
// what is stored at that moment.
const std::string kDefaults =
    "Set:{|}宋体{|}-28672{|}40{|}100{|}-16777216{|}0{|}0{|}0{|}0{|}1{|}1{|}1{|}1{|}1{|}1{|}60{|}1{|}1{|}1{|}"
    "1{|}@@@"
    "{|}@@@{|}{|}1{|}6{|}0{|}100{|}-8355712{|}2";

// Counts matches that do not overlap by resuming behind the last one, so "{|}{|}" gives 2. The
// part must not be empty: the search would then resume at the same place and never end.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class SettingsMessageTest : public test::PluginTest {
protected:
    std::string Message() { return Utf8(FormatSettingsMessage(data).c_str()); }
    XConfig config;
    // The initializer uses config, so config has to stay declared above it.
    XElement* data = config.GetRootElement()->CreateElement(TEXT("data"));
};

TEST_F(SettingsMessageTest, AnEmptyElementGivesTheDefaultMessage)
{
    const String message = FormatSettingsMessage(data);
    EXPECT_EQ(Utf8(message.c_str()), kDefaults);
    // Counted in characters of String, not in UTF-8 bytes: 宋体 is 2 here but 6 bytes in kDefaults,
    // which is therefore 154 long.
    EXPECT_EQ(message.length, 150u);
    // 30 fields need 29 separators, with none after the last.
    EXPECT_EQ(Count(kDefaults, "{|}"), 29u);
}

TEST_F(SettingsMessageTest, FieldsAreWrittenAsStoredInTheirPlace)
{
    data->SetString(TEXT("room_id"), TEXT("123"));
    EXPECT_EQ(Message().rfind("Set:123{|}宋体{|}-28672{|}", 0), 0u);

    // An empty stored room gives the same text as a missing key.
    data->SetString(TEXT("room_id"), TEXT(""));
    EXPECT_EQ(Message().rfind("Set:{|}宋体", 0), 0u);

    // Colours on both sides of an alpha byte of 0x80.
    data->SetInt(TEXT("color"), 0x7F123456);
    // Colours are written as signed decimals: 0x7F123456 becomes 2131899478, while 0x80000000 sets
    // the sign bit and becomes -2147483648. The 40 and 100 between them are the defaults of the
    // font size and text opacity.
    data->SetInt(TEXT("backgroundColor"), static_cast<int>(0x80000000u));
    const std::string colours = Message();
    EXPECT_NE(colours.find("{|}2131899478{|}40{|}100{|}-2147483648{|}"), std::string::npos) << colours;

    // fields 23 to 25 with an empty free list
    EXPECT_NE(Message().find("@@@{|}{|}1{|}6"), std::string::npos);

    data->SetString(TEXT("free_list"), TEXT("晴天,稻香"));
    data->SetFloat(TEXT("outlineSize"), 3.0f);  // read as an integer here
    const std::string filled = Message();
    EXPECT_NE(filled.find("@@@{|}晴天,稻香{|}1{|}6"), std::string::npos);
    // The last four characters show two things: the outline size closes the message, and 3.0 is
    // written without decimals.
    EXPECT_EQ(filled.substr(filled.size() - 4), "{|}3");
}

TEST_F(SettingsMessageTest, EachFieldCarriesItsOwnKey)
{
    // A distinct value under each of the 30 keys, none of them its default:
    // a swapped field, a misspelt key or a default read in place of the
    // stored value shows in the message.
    const struct {
        const WCHAR* key;
        const WCHAR* text;  // a string key, else null
        int number;
    } fields[] = {
        {TEXT("room_id"), TEXT("r1"), 0},
        {TEXT("font"), TEXT("f2"), 0},
        {TEXT("color"), nullptr, 3},
        {TEXT("fontSize"), nullptr, 4},
        {TEXT("textOpacity"), nullptr, 5},
        {TEXT("backgroundColor"), nullptr, 6},
        {TEXT("backgroundOpacity"), nullptr, 7},
        {TEXT("bold"), nullptr, 8},
        {TEXT("italic"), nullptr, 9},
        {TEXT("underline"), nullptr, 10},
        {TEXT("use_free_list"), nullptr, 11},
        {TEXT("free_cut"), nullptr, 12},
        {TEXT("free_play_mode"), nullptr, 13},
        {TEXT("limit_mode"), nullptr, 14},
        {TEXT("cold_mode"), nullptr, 15},
        {TEXT("order_price"), nullptr, 16},
        {TEXT("cold_second"), nullptr, 17},
        {TEXT("playing_info"), nullptr, 18},
        {TEXT("lyrics"), nullptr, 19},
        {TEXT("next_info"), nullptr, 20},
        {TEXT("order_info"), nullptr, 21},
        {TEXT("host_method"), TEXT("h22"), 0},
        {TEXT("user_method"), TEXT("u23"), 0},
        {TEXT("free_list"), TEXT("l24"), 0},
        {TEXT("is_music_length"), nullptr, 25},
        {TEXT("music_length"), nullptr, 26},
        {TEXT("outline"), nullptr, 27},
        {TEXT("outlineOpacity"), nullptr, 28},
        {TEXT("outlineColor"), nullptr, -29},
        {TEXT("outlineSize"), nullptr, 30},
    };
    // Numbers follow the position in the message, so a wrong field can be read off directly. A
    // null text selects the integer setter.
    for (const auto& field : fields) {
        if (field.text != nullptr) {
            data->SetString(field.key, field.text);
        } else {
            data->SetInt(field.key, field.number);
        }
    }
    EXPECT_EQ(Message(),
              "Set:r1{|}f2{|}3{|}4{|}5{|}6{|}7{|}8{|}9{|}10{|}11{|}12{|}13{|}14{|}15{|}16{|}17{|}18{|}19{|}"
              "20{|}21{|}"
              "h22{|}u23{|}l24{|}25{|}26{|}27{|}28{|}-29{|}30");
}

TEST_F(SettingsMessageTest, AValueHoldingTheSeparatorIsWrittenUnchanged)
{
    data->SetString(TEXT("host_method"), TEXT("a{|}b"));
    data->SetString(TEXT("user_method"), TEXT("{|}"));
    const std::string message = Message();
    EXPECT_NE(message.find("{|}a{|}b{|}{|}{|}{|}"), std::string::npos) << message;
    // Nothing is escaped. The one separator inside each of the two values adds to the usual 29,
    // which makes 31, so a reader that splits on it would see 32 parts.
    EXPECT_EQ(Count(message, "{|}"), 31u);
    EXPECT_NE(message.substr(message.size() - 3), "{|}");
}

TEST_F(SettingsMessageTest, SendSettingsFlagsOnlyWithAnElement)
{
    fake::Runtime runtime;
    // Cleared so that a true value further down can come from SendSettings alone.
    TextChanged = false;
    RuntimeHost = &runtime.host;
    // A host is present, so the missing element is what stops both the command and the flags.
    SendSettings();  // no element
    EXPECT_FALSE(TextChanged);
    EXPECT_FALSE(SettingsChanged);
    EXPECT_TRUE(runtime.host.commands.empty());

    SettingsElement = data;
    SendSettings();
    EXPECT_EQ(runtime.host.commands, (std::vector<std::string>{kDefaults}));
    EXPECT_TRUE(TextChanged);
    EXPECT_TRUE(SettingsChanged);

    // Without a runtime host nothing is sent, and the flags are set all the same.
    RuntimeHost = nullptr;
    TextChanged = false;
    SettingsChanged = false;
    SendSettings();
    // Still the one command from the call before.
    EXPECT_EQ(runtime.host.commands.size(), 1u);
    EXPECT_TRUE(TextChanged);
    EXPECT_TRUE(SettingsChanged);
}

}  // namespace
