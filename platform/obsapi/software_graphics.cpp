/*
 * Draws textured sprites into a frame kept in ordinary memory. Textures and the frame are unpadded
 * rows of four-byte pixels in the order B, G, R, A, and a colour DWORD holds the same bytes with B
 * lowest. DrawSprite finds the frame pixels whose centres lie in the sprite's rectangle, picks a
 * texel for each, tints it and blends it over the frame. There may be no frame at all, which
 * drawing, clearing and reading allow for.
 */
#include "platform/obsapi/software_graphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

GraphicsSystem* GS = nullptr;

GraphicsSystem::~GraphicsSystem() = default;
Texture::~Texture() = default;

namespace {

std::atomic<long> liveTextures{0};

std::unique_ptr<BYTE[]> NewPixels(UINT width, UINT height)
{
    // Widened before multiplying, so the product isn't cut to the size of a UINT.
    const size_t bytes = size_t{width} * height * 4;
    // The empty parentheses zero the memory, so new pixels start as transparent black.
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[bytes]());
}

DWORD ReadPixel(const BYTE* p)
{
    return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}

unsigned Scale(unsigned channel, unsigned factor)
{
    // Treats both values as fractions of 255 and rounds to the nearest: 128 by 128 is 16511 / 255,
    // which gives 64, and a factor of 255 leaves the channel unchanged.
    return (channel * factor + 127) / 255;
}

// Straight-alpha source-over of the B G R A pixel `source` onto `dest`.
void Blend(BYTE* dest, const BYTE source[4])
{
    const unsigned sa = source[3];
    // Returning here also keeps outAlpha from being 0, and so a divisor of 0, when both pixels are
    // fully transparent.
    if (sa == 0) return;
    if (sa == 255) {
        std::memcpy(dest, source, 4);
        return;
    }
    const unsigned da = dest[3];
    // Alpha and the alpha-weighted channels in units of 1 / (255 * 255).
    const unsigned outAlpha = sa * 255 + da * (255 - sa);
    for (int c = 0; c < 3; ++c) {
        // At most 255 * 65025, which fits an unsigned. White at alpha 128 over opaque black gives
        // outAlpha 65025 and a weighted sum of 8323200, so the channel becomes 128.
        const unsigned weighted = source[c] * sa * 255 + dest[c] * da * (255 - sa);
        dest[c] = static_cast<BYTE>((weighted + outAlpha / 2) / outAlpha);
    }
    dest[3] = static_cast<BYTE>((outAlpha + 127) / 255);
}

// The first and one-past-last frame pixel whose centre lies in [from, to).
void PixelSpan(double from, double to, UINT size, long& first, long& last)
{
    const double limit = static_cast<double>(size);
    // Pixel n has its centre at n + 0.5. A span from 1.2 to 3.5 gives 1 and 3, so pixels 1 and 2
    // are drawn, and sprites that share an edge don't both draw a pixel there. The clamp comes
    // before the cast because a huge double doesn't fit a long.
    first = static_cast<long>(std::clamp(std::ceil(from - 0.5), 0.0, limit));
    last = static_cast<long>(std::clamp(std::ceil(to - 0.5), 0.0, limit));
}

}  // namespace

// ---------------------------------------------------------------------------

SoftwareTexture::SoftwareTexture(UINT width, UINT height, std::unique_ptr<BYTE[]> pixels)
    : width(width), height(height), pixels(std::move(pixels))
{
    ++liveTextures;
}

SoftwareTexture::~SoftwareTexture()
{
    --liveTextures;
}

SoftwareTexture* SoftwareTexture::Create(UINT width, UINT height, const void* data)
{
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) return nullptr;
    auto pixels = NewPixels(width, height);
    if (!pixels) return nullptr;
    if (data != nullptr) std::memcpy(pixels.get(), data, size_t{width} * height * 4);
    return new (std::nothrow) SoftwareTexture(width, height, std::move(pixels));
}

void SoftwareTexture::SetImage(const void* data, int format, UINT pitch)
{
    const size_t rowBytes = size_t{width} * 4;
    // An unusable call is dropped whole, so imageUpdates counts only copies that were made.
    if (data == nullptr || format != GS_IMAGEFORMAT_BGRA || pitch < rowBytes) return;
    const auto* source = static_cast<const BYTE*>(data);
    // Copied row by row because the source may have padding up to `pitch` bytes, while the texture
    // has none.
    for (UINT row = 0; row < height; ++row)
        std::memcpy(pixels.get() + row * rowBytes, source + size_t{row} * pitch, rowBytes);
    ++imageUpdates;
}

DWORD SoftwareTexture::Pixel(UINT x, UINT y) const
{
    if (x >= width || y >= height) return 0;
    return ReadPixel(pixels.get() + (size_t{y} * width + x) * 4);
}

long SoftwareTexture::LiveCount()
{
    return liveTextures.load();
}

// ---------------------------------------------------------------------------

SoftwareGraphics::SoftwareGraphics(UINT frameWidth, UINT frameHeight)
{
    ResizeFrame(frameWidth, frameHeight);
}

SoftwareGraphics::~SoftwareGraphics() = default;

Texture* SoftwareGraphics::CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool,
                                         bool)
{
    if (colorFormat != GS_BGRA) return nullptr;
    Texture* texture = SoftwareTexture::Create(width, height, data);
    if (texture != nullptr) ++createdTextures;
    return texture;
}

void SoftwareGraphics::DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2)
{
    // Counted and recorded before any check, so even a call that draws nothing leaves its trace.
    ++drawnSprites;
    lastSprite = Sprite{texture, color, x, y, x2, y2};
    // Gives null for a null texture and for one of another class; neither is drawn.
    const auto* source = dynamic_cast<const SoftwareTexture*>(texture);
    if (source == nullptr || !frame) return;
    // NaN would pass through the clamp in PixelSpan, and casting it to an integer is undefined.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    const bool mirrorX = x2 < x;
    const bool mirrorY = y2 < y;
    const double left = std::min(x, x2), right = std::max(x, x2);
    const double top = std::min(y, y2), bottom = std::max(y, y2);
    if (right <= left || bottom <= top) return;

    long firstX, lastX, firstY, lastY;
    PixelSpan(left, right, frameWidth, firstX, lastX);
    PixelSpan(top, bottom, frameHeight, firstY, lastY);
    const UINT texWidth = source->Width(), texHeight = source->Height();
    const BYTE tint[4] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8),
                          static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 24)};
    auto texel = [](double centre, double from, double extent, UINT size, bool mirror) {
        // The pixel's share of the sprite's extent picks the texel. With 4 texels across 8 pixels,
        // the centre 2.5 gives 1.25, so texel 1, or 4 - 1 - 1 = 2 when mirrored.
        const double position = (centre - from) / extent * size;
        // Rounding might otherwise give `size` itself, one past the last texel.
        auto index = static_cast<UINT>(std::clamp(std::floor(position), 0.0, static_cast<double>(size - 1)));
        return mirror ? size - 1 - index : index;
    };
    for (long py = firstY; py < lastY; ++py) {
        const UINT ty = texel(py + 0.5, top, bottom - top, texHeight, mirrorY);
        for (long px = firstX; px < lastX; ++px) {
            const UINT tx = texel(px + 0.5, left, right - left, texWidth, mirrorX);
            const BYTE* sample = source->Pixels() + (size_t{ty} * texWidth + tx) * 4;
            BYTE tinted[4];
            // Alpha is scaled like the colours, so a tint alpha of 128 about halves the sprite's
            // opacity.
            for (int c = 0; c < 4; ++c) tinted[c] = static_cast<BYTE>(Scale(sample[c], tint[c]));
            Blend(frame.get() + (static_cast<size_t>(py) * frameWidth + px) * 4, tinted);
        }
    }
}

bool SoftwareGraphics::ResizeFrame(UINT width, UINT height)
{
    if (width > SoftwareTexture::MaxSide || height > SoftwareTexture::MaxSide) return false;
    // A zero side drops the frame and counts as success.
    if (width == 0 || height == 0) {
        frame.reset();
        frameWidth = frameHeight = 0;
        return true;
    }
    auto pixels = NewPixels(width, height);
    if (!pixels) return false;
    // Replaced only once the new pixels exist, so a failed resize keeps the old frame and its
    // size. The old picture isn't carried over.
    frame = std::move(pixels);
    frameWidth = width;
    frameHeight = height;
    return true;
}

void SoftwareGraphics::ClearFrame(DWORD color)
{
    const BYTE pixel[4] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8),
                           static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 24)};
    const size_t count = size_t{frameWidth} * frameHeight;
    for (size_t i = 0; i < count; ++i) std::memcpy(frame.get() + i * 4, pixel, 4);
}

DWORD SoftwareGraphics::FramePixel(UINT x, UINT y) const
{
    // Also covers a dropped frame, whose sides are 0.
    if (x >= frameWidth || y >= frameHeight) return 0;
    return ReadPixel(frame.get() + (size_t{y} * frameWidth + x) * 4);
}

GraphicsSystem* InstallGraphics(GraphicsSystem* graphics)
{
    // Returns the previous pointer and deletes nothing, so the caller can put it back later.
    return std::exchange(GS, graphics);
}

const BYTE* TexturePixels(const Texture* texture)
{
    const auto* software = dynamic_cast<const SoftwareTexture*>(texture);
    return software ? software->Pixels() : nullptr;
}
