#include "obs-studio/size_rules.h"

#include "obs-studio/settings_rules.h"

namespace obs_rules {
namespace {

constexpr int kLargestSide = 8192;

constexpr bool UsableSide(int side)
{
    return side > 0 && side <= kLargestSide;
}

}  // namespace

bool FollowsLineWithoutSetting(bool baseSizeStored)
{
    return !baseSizeStored;
}

PixelSize SourceSize(bool followLine, int textureWidth, int textureHeight, float baseWidth, float baseHeight)
{
    if (followLine && UsableSide(textureWidth) && UsableSide(textureHeight))
        return {static_cast<std::uint32_t>(textureWidth), static_cast<std::uint32_t>(textureHeight)};
    return {PixelSide(baseWidth), PixelSide(baseHeight)};
}

}  // namespace obs_rules
