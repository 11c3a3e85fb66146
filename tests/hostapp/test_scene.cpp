/*
 * Generates the input of an end-to-end run: the scene text, with drawing settings taken from the
 * header's constants, and a one-line chat replay for the room that scene names.
 */
#include "tests/hostapp/test_scene.h"

#include "tests/hostapp/host_process.h"

namespace hosttest {

namespace {

// Colours are written as signed 32-bit decimals, so those with a high alpha come out negative:
// 0xFF20C0FF becomes -14630657.
std::string Signed(std::uint32_t value)
{
    return std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace

std::string TestScene(const std::string& second)
{
    // The room and position are literals here that repeat kTestRoom, kTickerX and kTickerY, so a
    // change to one of those constants must be made here too.
    std::string s =
        "scene {\n"
        "    width : 640\n"
        "    height : 360\n"
        "    sources {\n"
        "        \"点歌台\" {\n"
        "            class : \"MirovanTV点歌插件\"\n"
        "            x : 100.0\n"
        "            y : 200.0\n"
        "            cx : 400.0\n"
        "            cy : 40.0\n"
        "            data {\n"
        "                room_id : \"777\"\n"
        "                font : \"" +
        std::string(kFontFace) +
        "\"\n"
        "                fontSize : " +
        std::to_string(kFontSize) +
        "\n"
        "                bold : 1\n"
        "                color : " +
        Signed(kTextColor) +
        "\n"
        "                backgroundColor : " +
        Signed(kBackgroundColor) +
        "\n"
        "                backgroundOpacity : " +
        std::to_string(kBackgroundOpacity) +
        "\n"
        "                order_price : 0\n"
        "                is_music_length : 0\n"
        "                lyrics : 0\n"
        "                next_info : 0\n"
        "                order_info : 0\n"
        "                baseSizeCX : 400.0\n"
        "                baseSizeCY : 40.0\n"
        "            }\n"
        "        }\n";
    // The name is inserted between quotes without escaping, so it must not contain a quote or a
    // line break. This source also has no cx or cy.
    if (!second.empty()) {
        s += "        \"" + second +
             "\" {\n"
             "            class : \"MirovanTV点歌插件\"\n"
             "            x : 10.0\n"
             "            y : 10.0\n"
             "        }\n";
    }
    s += "    }\n"
         "}\n";
    return s;
}

void WriteTestRoom(const std::filesystem::path& componentFolder)
{
    // The file name carries the room number, giving replay/777.jsonl. The user and song in the
    // message are the ones kExpectedLine shows, so the two must change together.
    WriteText(componentFolder / "replay" / (std::string(kTestRoom) + ".jsonl"),
              "{\"t\": 0, \"user\": \"测试员\", \"message\": \"点歌 星河长路\"}\n");
}

}  // namespace hosttest
