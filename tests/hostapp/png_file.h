// Reading the host's PNG files back in the tests, and looking at pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

struct PngPicture {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB, premultiplied as Cairo reads PNGs; straight alpha is what
    // the file holds, so compare through Premultiplied().
    std::vector<std::uint32_t> pixels;

    bool Empty() const { return pixels.empty(); }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Empty when the file is missing or not a PNG.
PngPicture ReadPng(const std::string& path);

// The premultiplied form of a straight 0xAARRGGBB colour, as Cairo rounds.
std::uint32_t Premultiplied(std::uint32_t straight);

// Each channel within `tolerance`.
bool CloseColor(std::uint32_t a, std::uint32_t b, int tolerance);

}  // namespace hosttest
