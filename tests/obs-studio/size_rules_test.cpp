// The size a source reports: its line's texture, or the fixed box.
#include <gtest/gtest.h>

#include <limits>

#include "obs-studio/size_rules.h"

namespace {

using obs_rules::PixelSize;
using obs_rules::SourceSize;

TEST(ObsSizeRules, TheSizeFollowsTheTextureOrKeepsTheBox)
{
    struct Case {
        bool follow;
        int textureWidth, textureHeight;
        float baseWidth, baseHeight;
        PixelSize expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {
             // The line three times the hint's width: the texture's size.
             Case{true, 1338, 58, 446.0f, 40.0f, {1338, 58}},
             Case{true, 32, 32, 446.0f, 40.0f, {32, 32}},
             Case{true, 8192, 8192, 446.0f, 40.0f, {8192, 8192}},
             // Nothing rendered yet (or a side that can't be): the base size.
             Case{true, 0, 0, 446.2f, 40.0f, {447, 40}},
             Case{true, 1200, 0, 446.0f, 40.0f, {446, 40}},
             Case{true, -4, 58, 446.0f, 40.0f, {446, 40}},
             Case{true, 8194, 58, 446.0f, 40.0f, {446, 40}},
             // The fixed box: the base size, whatever the line.
             Case{false, 1338, 58, 446.0f, 40.0f, {446, 40}},
             Case{false, 1338, 58, 32.0f, 32.0f, {32, 32}},
             Case{false, 1338, 58, nan, 40.0f, {0, 40}},
         }) {
        EXPECT_EQ(SourceSize(c.follow, c.textureWidth, c.textureHeight, c.baseWidth, c.baseHeight),
                  c.expected)
            << c.follow << " " << c.textureWidth << "x" << c.textureHeight << " base " << c.baseWidth << "x"
            << c.baseHeight;
    }
}

// A collection saved before the setting existed always stored a base size:
// its sources keep their fixed box; a new source follows its line.
TEST(ObsSizeRules, ACollectionWithoutTheSettingKeepsItsBox)
{
    EXPECT_FALSE(obs_rules::FollowsLineWithoutSetting(true));
    EXPECT_TRUE(obs_rules::FollowsLineWithoutSetting(false));
}

}  // namespace
