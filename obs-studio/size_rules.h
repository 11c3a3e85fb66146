// The size a song-request source reports to OBS. By default it follows its
// line, as OBS's own text sources do: the rendered texture's size, so that
// nothing is drawn outside it. The classic fixed box is the base size the
// form measures, with the line drawn at the box's scale as the classic host
// draws it. No libobs here.
#pragma once

#include <cstdint>

namespace obs_rules {

// The OBS setting that chooses: true, the size follows the line; false, the
// fixed box.
inline constexpr const char* kFollowLineKey = "followLine";

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a source without the setting gets. A scene collection saved before
// the setting existed showed every source in its fixed box, and always
// stored its base size: it keeps the box. A new source follows its line.
bool FollowsLineWithoutSetting(bool baseSizeStored);

// The reported size: the texture's while it follows the line and has one
// (its sides from 1 to 8192), else the base size rounded up (PixelSide).
PixelSize SourceSize(bool followLine, int textureWidth, int textureHeight, float baseWidth, float baseHeight);

}  // namespace obs_rules
