/*
 * Blends two colours channel by channel and uses that to fill a one-pixel-wide column, which
 * becomes the gradient texture.
 */
#include "hostapp/backdrop.h"

#include <cmath>
#include <vector>

DWORD BlendColor(DWORD from, DWORD to, double t)
{
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Alpha is blended like the colours. From 0x00 to 0xFF at t = 0.5 gives 127.5, rounded to
        // 0x80.
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        const auto c = static_cast<DWORD>(std::lround(a + (b - a) * t));
        out |= (c & 0xFF) << shift;
    }
    return out;
}

std::unique_ptr<Texture> MakeBackdrop(GraphicsSystem& graphics, UINT height, DWORD top, DWORD bottom)
{
    if (height == 0) return nullptr;
    std::vector<DWORD> column(height);
    for (UINT y = 0; y < height; ++y) {
        // A single row would divide by zero, so it takes `top`. Three rows get t = 0, 0.5 and 1.
        column[y] = BlendColor(top, bottom, height == 1 ? 0.0 : static_cast<double>(y) / (height - 1));
    }
    // DWORDs 0xAARRGGBB in memory on little-endian machines are B G R A.
    return std::unique_ptr<Texture>(graphics.CreateTexture(1, height, GS_BGRA, column.data(), false, false));
}
