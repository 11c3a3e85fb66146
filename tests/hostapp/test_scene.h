// Scene files and component data for the end-to-end cases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace hosttest {

// The one line the component shows for the test room's chat: a request for a
// song without lyrics, with only playing_info on.
inline constexpr char16_t kExpectedLine[] = u"【正在播放】《星河长路》· 测试员点播";
inline constexpr char kTestRoom[] = "777";

// Drawing settings of the test ticker.
inline constexpr int kFontSize = 36;
inline constexpr char kFontFace[] = "黑体";
inline constexpr std::uint32_t kTextColor = 0xFF20C0FFu;
inline constexpr std::uint32_t kBackgroundColor = 0xFF102030u;
inline constexpr int kBackgroundOpacity = 80;
inline constexpr float kTickerX = 100.0f;
inline constexpr float kTickerY = 200.0f;

// A scene of 640 x 360 with the ticker "点歌台" and, when `second` is given, a
// second source of that name with no "data" element. Written in the scene
// file's own layout, so that saving it unchanged gives the same bytes.
std::string TestScene(const std::string& second = "");

// The test room's chat in the component's folder.
void WriteTestRoom(const std::filesystem::path& componentFolder);

}  // namespace hosttest
