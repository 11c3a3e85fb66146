// The rules of the text texture that do not depend on the drawing library:
// colours and their alpha, the image's size, how the background is laid and
// when the host's texture is updated or replaced.
#pragma once

#include <cstdint>

#include "gfx/drawing_port.h"

namespace texture_rules {

// The alpha byte of an opacity percentage, in the top byte of a colour:
// (p * 255) / 100 in unsigned 32-bit arithmetic. Not clamped: only the low
// eight bits of the quotient survive the shift.
std::uint32_t AlphaFromPercent(int percent);

// The low 24 bits of `color` under the alpha of `opacity`.
std::uint32_t ColorWithOpacity(std::uint32_t color, int opacity);

// The background's colour: transparent whenever there is no text.
std::uint32_t BackgroundColor(std::uint32_t backgroundColor, int backgroundOpacity, bool textEmpty);

// The outline's opacity combined with the text's, in percent:
// ((outline * 0.01f) * (text * 0.01f)) * 100.0f, every step in binary32,
// truncated toward zero. Falls one short of the exact product for many pairs
// (10 and 100 give 9).
std::uint32_t CombinedOutlineOpacity(int outlineOpacity, int textOpacity);

// The outline pen's colour: the combined opacity's alpha over the outline
// colour's red, green and blue.
std::uint32_t OutlinePenColor(std::uint32_t outlineColor, int outlineOpacity, int textOpacity);

// What the drawing reads of the font size and the outline's width is kept
// within what the settings form lets a user choose (a font size of half the
// largest texture side, an outline of 100 pixels): a larger stored value
// draws as the limit, and the stored value itself is left as it is. A font
// size keeps its sign (a negative one is an em size); an outline below 0, or
// not a number, draws as none.
inline constexpr int kLargestDrawnFontSize = 4096;
inline constexpr float kWidestDrawnOutline = 100.0f;
int DrawnFontSize(int fontSize);
float DrawnOutlineSize(float outlineSize);

inline constexpr int kMinimumSide = 32;
inline constexpr int kMaximumSide = 8192;

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The image's sides for the measured box (already grown by the outline).
// Raises the box's height to the font size when the font is taller. Each side
// is truncated, made even and kept within 32 to 8192.
ImageSize FitImageSize(gfx::RectF& box, int fontSize);

// True when the image reaches beyond the box: then it is cleared to
// transparent and only the box is filled with the background colour.
// Otherwise the whole image is cleared to the background colour.
bool BackgroundFillsBoxOnly(ImageSize image, const gfx::RectF& box);

enum class TextureAction {
    UpdatePixels,  // same size, a texture is there: SetImage
    Keep,          // same size, but no texture could be had: nothing
    Replace,       // another size: destroy, record the size, create
};

TextureAction ChooseTextureAction(ImageSize current, ImageSize computed, bool hasTexture);

}  // namespace texture_rules
