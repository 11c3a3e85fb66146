// The module's settings rules, and the locale files that label them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "obs-studio/settings_rules.h"
#include "tests/support/text.h"

namespace {

using obs_rules::DialogDefault;
using obs_rules::Group;
using obs_rules::ObsKeys;
using obs_rules::Shape;

std::string Utf8Of(const WCHAR* text)
{
    return test::Utf8(text);
}

// Alpha and green stay where they are: 0x80123456 becomes 0x80563412, with 0x12 and 0x56
// exchanged. The swap undoes itself, so each pair is checked in both directions with the one
// function.
TEST(ObsSettingsRules, RedAndBlueChangePlaces)
{
    struct Case {
        std::uint32_t plugin, obs;
    };
    for (const Case c : {Case{0xFFFF9000u, 0xFF0090FFu}, Case{0xFF000000u, 0xFF000000u},
                         Case{0x80123456u, 0x80563412u}, Case{0x00FF00FFu, 0x00FF00FFu}}) {
        EXPECT_EQ(obs_rules::SwapRedBlue(c.plugin), c.obs);
        EXPECT_EQ(obs_rules::SwapRedBlue(c.obs), c.plugin);
    }
}

TEST(ObsSettingsRules, EveryKeyHasOneShapeAndTheDialogShowsWhatIsDrawn)
{
    std::set<std::string> names;
    // insert reports false for a name already in the set, so a key listed twice fails here.
    for (const auto& entry : ObsKeys()) EXPECT_TRUE(names.insert(Utf8Of(entry.key->name)).second);
    // With the names known to be distinct, equal counts mean that no entry of settings::kKeys was
    // left out or added, as long as both lists draw on the same keys.
    EXPECT_EQ(names.size(), std::size(settings::kKeys));

    struct Case {
        const char16_t* key;
        Shape shape;
        long long number;
        const char* text;
    };
    // The render's defaults where it reads the key, the message's otherwise.
    for (const Case c :
         {Case{u"font", Shape::Text, 0, "宋体"}, Case{u"fontSize", Shape::Number, 40, nullptr},
          Case{u"outlineColor", Shape::Colour, 0xFF000000, nullptr},
          Case{u"outlineSize", Shape::Number, 2, nullptr}, Case{u"cold_second", Shape::Number, 60, nullptr},
          Case{u"host_method", Shape::Text, 0, "@@@"}, Case{u"bold", Shape::Switch, 0, nullptr},
          Case{u"view", Shape::View, 0, "line"}}) {
        // The cast reads UTF-16 literals as WCHAR, which needs WCHAR to be 16 bits wide here.
        const auto* entry = obs_rules::FindObsKey(reinterpret_cast<const WCHAR*>(c.key));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->shape, c.shape);
        const auto value = DialogDefault(*entry->key);
        ASSERT_TRUE(value.present);
        // A case with text compares the string and ignores number; a null text selects the numeric
        // comparison.
        if (c.text != nullptr) {
            ASSERT_NE(value.text, nullptr);
            EXPECT_EQ(Utf8Of(value.text), c.text);
        } else {
            // Colours are 32-bit patterns however they are signed.
            EXPECT_EQ(static_cast<std::uint32_t>(value.number), static_cast<std::uint32_t>(c.number))
                << Utf8Of(reinterpret_cast<const WCHAR*>(c.key));
        }
    }
    // The base size has no default: a new source measures one.
    EXPECT_FALSE(DialogDefault(settings::kBaseSizeCX).present);
    EXPECT_EQ(obs_rules::FindObsKey(reinterpret_cast<const WCHAR*>(u"nosuchkey")), nullptr);
}

// Covers two conversions: font style to flag bits and back, and a measured float side to a whole
// pixel count.
TEST(ObsSettingsRules, FontFlagsAndPixelSides)
{
    // Three style switches give eight combinations, 0 to 7, and each must survive the round trip.
    for (int flags = 0; flags < 8; ++flags)
        EXPECT_EQ(obs_rules::FontFlags(obs_rules::StyleFromFlags(flags)), flags);
    // The round trip alone would also pass if two bits were exchanged in both directions. This
    // pins the order: the first field is bit 0 and the third is bit 2, so 1 + 4 = 5.
    EXPECT_EQ(obs_rules::FontFlags({true, false, true}), 5);
    struct Case {
        float side;
        std::uint32_t pixels;
    };
    // A fraction rounds up so that the last partial pixel is kept: 445.36 needs 446, while 40.0
    // stays 40. Zero, negative, infinite, NaN and very large sides all give 0.
    for (const Case c : {Case{445.36f, 446u}, Case{40.0f, 40u}, Case{0.0f, 0u}, Case{-3.0f, 0u},
                         Case{std::numeric_limits<float>::infinity(), 0u},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0u}, Case{1e9f, 0u}}) {
        EXPECT_EQ(obs_rules::PixelSide(c.side), c.pixels) << c.side;
    }
}

// Every text the dialog asks for is in both locale files.
TEST(ObsSettingsRules, BothLocaleFilesLabelEverything)
{
    std::set<std::string> keys = {"MirovanMusic.description", "MirovanMusic.open_form",
                                  "Sources.TextSource.FontNotFound", "MirovanMusic.followLine"};
    for (const char* group : {"display", "outline_group", "requests", "line", "commands"})
        keys.insert(std::string("MirovanMusic.group.") + group);
    for (const auto& entry : ObsKeys()) {
        if (entry.group == Group::None) continue;
        const std::string name = Utf8Of(entry.key->name);
        // The font's parts are labelled once, by the font property.
        if (entry.group == Group::Font && name != "font") continue;
        keys.insert("MirovanMusic." + name);
        if (entry.shape == Shape::Choice)
            for (int i = 0; i < 3; ++i) keys.insert("MirovanMusic." + name + "." + std::to_string(i));
        if (entry.shape == Shape::View)
            for (const char* view : obs_rules::ViewNames()) keys.insert("MirovanMusic." + name + "." + view);
    }
    for (const char* language : {"en-US", "zh-CN"}) {
        std::ifstream file(std::string(MIROVAN_OBS_LOCALE_DIR) + "/" + language + ".ini");
        ASSERT_TRUE(file) << language;
        std::set<std::string> present;
        std::string line;
        while (std::getline(file, line)) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            EXPECT_TRUE(present.insert(line.substr(0, equals)).second) << language << ": twice: " << line;
            EXPECT_EQ(line[equals + 1], '"') << language << ": " << line;
            EXPECT_EQ(line.back(), '"') << language << ": " << line;
        }
        for (const std::string& key : keys) EXPECT_TRUE(present.count(key)) << language << " lacks " << key;
    }
}

}  // namespace
