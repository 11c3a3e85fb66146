// The pixels a source handed to the host, and a way to look at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/obsapi.h"

namespace test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first

    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    static std::uint32_t Alpha(std::uint32_t p) { return p >> 24; }
    static std::uint32_t Rgb(std::uint32_t p) { return p & 0x00FFFFFFu; }
    // The sum of alpha over all pixels.
    std::uint64_t Ink() const;
};

// A copy of a software texture's pixels; empty for any other texture.
Picture PictureOf(const Texture* texture);

// Writes the picture as a PNG beside the test binary, to be looked at; gives
// its path ("" where PNGs are not written).
std::string SavePng(const Picture& picture, const std::string& name);

}  // namespace test
