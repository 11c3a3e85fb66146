// The controls' pure rules: the commands sent for each control, the
// component's answers as typed results, the numbers taken, and the dock's
// and hotkeys' texts in both locale files.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "obs-studio/control_rules.h"

namespace {

using controls::Result;
using controls::Verb;

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
}

TEST(ControlRules, CommandForEachVerb)
{
    const struct {
        Verb verb;
        std::int64_t id;
        const char* command;
    } cases[] = {
        {Verb::Skip, 0, "Control:skip"},
        {Verb::Skip, 5, "Control:skip"},  // a number where none is taken is not sent
        {Verb::Pause, 0, "Control:pause"},
        {Verb::Resume, 0, "Control:resume"},
        {Verb::Clear, 0, "Control:clear"},
        {Verb::Remove, 7, "Control:remove 7"},
        {Verb::Front, 12, "Control:front 12"},
        {Verb::BlockUser, 3, "Control:blockuser 3"},
        {Verb::BlockSong, controls::kMaxId, "Control:blocksong 999999999999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(controls::CommandFor(c.verb, c.id)), c.command);
    EXPECT_EQ(Narrow(controls::kWatchCommand), "Control:state");
}

TEST(ControlRules, NumbersTaken)
{
    const struct {
        std::int64_t id;
        bool valid;
    } cases[] = {{0, false}, {-1, false}, {1, true}, {controls::kMaxId, true}, {controls::kMaxId + 1, false}};
    for (const auto& c : cases) EXPECT_EQ(controls::ValidId(c.id), c.valid) << c.id;
    for (Verb v : {Verb::Remove, Verb::Front, Verb::BlockUser, Verb::BlockSong})
        EXPECT_TRUE(controls::TakesId(v));
    for (Verb v : {Verb::Skip, Verb::Pause, Verb::Resume, Verb::Clear}) EXPECT_FALSE(controls::TakesId(v));
}

TEST(ControlRules, AnswersAsTypedResults)
{
    const struct {
        std::int32_t code;
        bool delivered;
        Result result;
        const char* name;
    } cases[] = {
        {0, true, Result::Done, "Done"},
        {-1, true, Result::NotSupported, "NotSupported"},  // a component that knows no controls
        {-2, true, Result::BadArguments, "BadArguments"},
        {-3, true, Result::Failed, "Failed"},
        {-4, true, Result::NoRoom, "NoRoom"},
        {-5, true, Result::UnknownRequest, "UnknownRequest"},
        {-6, true, Result::NothingPlaying, "NothingPlaying"},
        {1, true, Result::Failed, "Failed"},
        {-7, true, Result::Failed, "Failed"},
        {0, false, Result::NotSupported, "NotSupported"},  // no runtime: "0" means nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controls::ResultOf(c.code, c.delivered), c.result) << c.code << " " << c.delivered;
        EXPECT_STREQ(controls::ResultName(controls::ResultOf(c.code, c.delivered)), c.name);
    }
    EXPECT_STREQ(controls::ResultName(Result::Busy), "Busy");
}

// Every text key the dock and the hotkeys use, and the dock's text for each
// result, in both locale files.
TEST(ControlRules, BothLocaleFilesLabelTheControls)
{
    std::set<std::string> keys;
    for (const char* file : {"song_dock.cpp", "hotkeys.cpp"}) {
        std::ifstream source(std::string(MIROVAN_OBS_SOURCE_DIR) + "/" + file);
        ASSERT_TRUE(source) << file;
        std::stringstream text;
        text << source.rdbuf();
        const std::string s = text.str();
        const std::regex key("\"(MirovanMusic\\.(Dock|Hotkey)\\.[A-Za-z]+)\"");
        for (auto m = std::sregex_iterator(s.begin(), s.end(), key); m != std::sregex_iterator(); ++m)
            keys.insert((*m)[1]);
    }
    EXPECT_GT(keys.size(), 20u);
    for (Result r : {Result::NoRoom, Result::UnknownRequest, Result::NothingPlaying, Result::BadArguments,
                     Result::NotSupported, Result::Busy, Result::Failed})
        keys.insert(std::string("MirovanMusic.Dock.Error.") + controls::ResultName(r));
    for (const char* language : {"en-US", "zh-CN"}) {
        std::ifstream file(std::string(MIROVAN_OBS_LOCALE_DIR) + "/" + language + ".ini");
        ASSERT_TRUE(file) << language;
        std::set<std::string> present;
        std::string line;
        while (std::getline(file, line)) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) present.insert(line.substr(0, equals));
        }
        for (const std::string& key : keys) EXPECT_TRUE(present.count(key)) << language << " lacks " << key;
    }
}

}  // namespace
