// The floor of a text render: the same text drawn by bare Cairo and Pango
// into an image of the same size, then un-premultiplied, with nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct FloorRequest {
    std::string utf8;
    std::string family;   // a fontconfig family
    int cellHeight = 40;  // ascent + descent in pixels
    int width = 0, height = 0;
    bool outline = false;
    double outlineWidth = 2.0;
};

// Renders once; the result is a checksum of the pixels, so that nothing is
// optimised away.
std::uint32_t RenderFloor(const FloorRequest& request);

}  // namespace bench
