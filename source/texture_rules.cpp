// Built with floating-point contraction off: the outline opacity and the
// image sides must be rounded after every single operation.
#include "source/texture_rules.h"

#include <algorithm>
#include <cmath>

namespace texture_rules {

std::uint32_t AlphaFromPercent(int percent)
{
    const std::uint32_t quotient = static_cast<std::uint32_t>(percent) * 255u / 100u;
    return quotient << 24;
}

std::uint32_t ColorWithOpacity(std::uint32_t color, int opacity)
{
    return AlphaFromPercent(opacity) | (color & 0x00FFFFFFu);
}

std::uint32_t BackgroundColor(std::uint32_t backgroundColor, int backgroundOpacity, bool textEmpty)
{
    const std::uint32_t rgb = backgroundColor & 0x00FFFFFFu;
    return textEmpty ? rgb : (AlphaFromPercent(backgroundOpacity) | rgb);
}

std::uint32_t CombinedOutlineOpacity(int outlineOpacity, int textOpacity)
{
    const float outline = static_cast<float>(static_cast<std::uint32_t>(outlineOpacity)) * 0.01f;
    const float text = static_cast<float>(static_cast<std::uint32_t>(textOpacity)) * 0.01f;
    const float combined = (outline * text) * 100.0f;
    // Never negative and below 2^58 for any pair of 32-bit opacities, so the
    // 64-bit truncation is defined; the percentage is then taken modulo 2^32
    // like every other opacity.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(combined));
}

std::uint32_t OutlinePenColor(std::uint32_t outlineColor, int outlineOpacity, int textOpacity)
{
    const std::uint32_t combined = CombinedOutlineOpacity(outlineOpacity, textOpacity);
    return AlphaFromPercent(static_cast<int>(combined)) | (outlineColor & 0x00FFFFFFu);
}

namespace {

// A side from its truncated length: even, then within 32 to 8192.
int EvenSide(int length)
{
    // The remainder takes the value's sign: -5 becomes -6.
    const long long even = static_cast<long long>(length) + length % 2;
    if (even < kMinimumSide) return kMinimumSide;
    if (even > kMaximumSide) return kMaximumSide;
    return static_cast<int>(even);
}

// A measured length truncated toward zero. A length beyond the int range
// (or NaN) would not convert; those end at a limit anyway.
int TruncatedLength(float length)
{
    if (std::isnan(length)) return 0;
    if (length >= 16384.0f) return 16384;
    if (length <= -16384.0f) return -16384;
    return static_cast<int>(length);
}

}  // namespace

ImageSize FitImageSize(gfx::RectF& box, int fontSize)
{
    ImageSize size;
    const float fontHeight = static_cast<float>(fontSize);
    if (fontHeight > box.height) {
        box.height = fontHeight;
        size.height = EvenSide(fontSize);
    } else {
        size.height = EvenSide(TruncatedLength(box.height + 0.0001f));
    }
    size.width = EvenSide(TruncatedLength(box.width + 0.0001f));
    return size;
}

bool BackgroundFillsBoxOnly(ImageSize image, const gfx::RectF& box)
{
    return static_cast<float>(image.width) > box.width || static_cast<float>(image.height) > box.height;
}

TextureAction ChooseTextureAction(ImageSize current, ImageSize computed, bool hasTexture)
{
    if (current != computed) return TextureAction::Replace;
    return hasTexture ? TextureAction::UpdatePixels : TextureAction::Keep;
}

int DrawnFontSize(int fontSize)
{
    return std::clamp(fontSize, -kLargestDrawnFontSize, kLargestDrawnFontSize);
}

float DrawnOutlineSize(float outlineSize)
{
    if (!(outlineSize > 0.0f)) return 0.0f;  // also NaN
    return std::min(outlineSize, kWidestDrawnOutline);
}

}  // namespace texture_rules
