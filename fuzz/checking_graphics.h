// A graphics system that checks what a source hands to the host: sides even
// and from 32 to 8192, a format the host knows, pixels readable in full.
#pragma once

#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "host/obsapi.h"

namespace fuzz {

// Reads every byte, so that ASan sees a block shorter than the image.
inline std::uint32_t Touch(const void* data, UINT width, UINT height, UINT pitch)
{
    // Volatile keeps the compiler from dropping reads whose sum nobody uses.
    const auto* bytes = static_cast<const volatile std::uint8_t*>(data);
    std::uint32_t sum = 0;
    for (UINT row = 0; row < height; ++row) {
        const volatile std::uint8_t* line = bytes + static_cast<size_t>(row) * pitch;
        // One byte in 64 is read, then the row's last byte: for a width of 32, offsets 0, 64 and
        // 127. The last row's final byte reveals a block that ends too early. The width must be at
        // least 1, or the index of that last byte wraps around.
        for (UINT i = 0; i < width * 4; i += 64) sum += line[i];
        sum += line[width * 4 - 1];
    }
    return sum;
}

inline bool TextureSide(UINT side)
{
    return side % 2 == 0 && side >= 32 && side <= 8192;
}

// Stands in for the host's graphics system and aborts through Check on a bad argument. Textures
// hold a reference to it and count themselves in live, so it must outlive them.
class CheckingGraphics final : public GraphicsSystem {
public:
    class CheckedTexture final : public Texture {
    public:
        CheckedTexture(CheckingGraphics& owner, UINT w, UINT h) : owner(owner), w(w), h(h) { ++owner.live; }
        ~CheckedTexture() override { --owner.live; }
        void SetImage(const void* data, int format, UINT pitch) override
        {
            // The pitch must be exactly four bytes a pixel, without row padding: 256 for a width
            // of 64.
            Check(format == GS_IMAGEFORMAT_BGRA && pitch == w * 4 && data != nullptr, "SetImage arguments");
            Touch(data, w, h, pitch);
        }
        UINT Width() const override { return w; }
        UINT Height() const override { return h; }

    private:
        CheckingGraphics& owner;
        UINT w, h;
    };

    Texture* CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool buildMipMaps,
                           bool isStatic) override
    {
        // Checked before Touch, which relies on sides above zero and non-null data.
        Check(TextureSide(width) && TextureSide(height), "texture sides even and from 32 to 8192");
        Check(colorFormat == GS_BGRA && data != nullptr && !buildMipMaps && !isStatic,
              "CreateTexture arguments");
        Touch(data, width, height, width * 4);
        ++created;
        // The caller owns the texture; deleting it lowers the live count.
        return new CheckedTexture(*this, width, height);
    }
    void DrawSprite(Texture* texture, DWORD color, float, float, float, float) override
    {
        Check(texture != nullptr && color == 0xFFFFFFFFu, "DrawSprite arguments");
    }

    // Only the creation count restarts; textures that still exist stay counted in live.
    void Reset() { created = 0; }
    int Textures() const { return created; }
    int LiveTextures() const { return live; }

private:
    int created = 0;
    int live = 0;
};

}  // namespace fuzz
