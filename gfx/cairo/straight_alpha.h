// Cairo's premultiplied ARGB32 pixels turned into the port's straight alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::cairo {

// A colour as drawn solid (full coverage over transparent, or copied), as
// Cairo stores it, and the straight value it stands for.
struct ColourKey {
    std::uint32_t stored = 0;
    std::uint32_t straight = 0;
};

// The premultiplied pixel that Cairo stores for a solid source of this
// straight colour (Cairo rounds to 16 bits, then truncates to 8).
std::uint32_t StoredPremultiplied(std::uint32_t argb);

// In place, `count` pixels: each channel c of alpha a becomes
// round(c * 255 / a), at most 255; alpha 255 stays as it is. A pixel of alpha
// 0 becomes `transparent` (alpha 0 and the red, green and blue it carries:
// premultiplied pixels have lost them). A pixel equal to a key's stored value
// becomes the key's straight colour exactly (premultiplying loses bits below
// alpha 255).
void Unpremultiply(std::uint32_t* pixels, std::size_t count, std::span<const ColourKey> keys,
                   std::uint32_t transparent = 0);

}  // namespace gfx::cairo
