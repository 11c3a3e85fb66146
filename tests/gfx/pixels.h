// Helpers for the drawing tests: font descriptions, pixel access, ink and PNGs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/drawing_port.h"

namespace gfxtest {

// A description like the text source's: everything 0 except these.
LOGFONTW Logfont(std::u16string_view face, LONG height, LONG weight = 0, bool italic = false);

// The text source's format: flags 0x804, word trimming.
std::unique_ptr<gfx::StringFormat> TextFormat();

struct Argb {
    std::uint32_t a, r, g, b;
};

// A copy of the finished pixels, one 0xAARRGGBB value each.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    static Argb Split(std::uint32_t pixel);
    // The sum of alpha over all pixels.
    std::uint64_t Ink() const;
    // How many pixels two pictures of one size differ in.
    std::size_t Differences(const Picture& other) const;
};

Picture Finish(gfx::Image& image);

// Writes the picture as a PNG beside the test binary; gives its path.
std::string WritePng(const Picture& picture, const std::string& name);

// A plain render: the text measured with the font and drawn in the box on a
// transparent image of the box's size.
Picture RenderText(std::u16string_view text, const LOGFONTW& description, std::uint32_t argb);

}  // namespace gfxtest
