// A graphics system in memory for the stand-in host and the tests: textures
// are pixel arrays, and DrawSprite composites onto a frame buffer.
//
// Pixels everywhere are 32 bits, the bytes B G R A (0xAARRGGBB little endian),
// straight (not premultiplied) alpha, top row first, rows w * 4 bytes apart.
//
// DrawSprite maps the texture onto the rectangle (x, y)-(x2, y2) in frame
// pixels, mirrored on an axis where the second coordinate is the smaller one.
// It fills each frame pixel whose centre lies inside the rectangle (right and
// bottom edges excluded), clipped to the frame, sampling the texture at the
// nearest texel. The texel is multiplied by `color` per channel (0xFFFFFFFF
// leaves it as it is) and laid over the frame pixel by source-over with
// straight alpha, every result rounded to nearest.
#pragma once

#include <memory>

#include "host/obsapi.h"

class OBSAPI SoftwareTexture : public Texture {
public:
    // Largest side of a texture or of the frame.
    static constexpr UINT MaxSide = 16384;

    // Null for a zero or too large size, or when memory is short. Null pixels
    // give a transparent texture; else w * h * 4 bytes in the layout above.
    static SoftwareTexture* Create(UINT width, UINT height, const void* pixels);
    ~SoftwareTexture() override;

    // Takes rows w * 4 bytes long, `pitch` bytes apart. Ignored unless the
    // format is GS_IMAGEFORMAT_BGRA, the data non-null and pitch >= w * 4.
    void SetImage(const void* data, int format, UINT pitch) override;
    UINT Width() const override { return width; }
    UINT Height() const override { return height; }

    const BYTE* Pixels() const { return pixels.get(); }
    DWORD Pixel(UINT x, UINT y) const;  // 0xAARRGGBB; 0 outside
    // SetImage calls that replaced the pixels.
    UINT ImageUpdates() const { return imageUpdates; }
    // Software textures in existence in this process.
    static long LiveCount();

private:
    SoftwareTexture(UINT width, UINT height, std::unique_ptr<BYTE[]> pixels);
    UINT width;
    UINT height;
    std::unique_ptr<BYTE[]> pixels;
    UINT imageUpdates = 0;
};

class OBSAPI SoftwareGraphics : public GraphicsSystem {
public:
    // The arguments of one DrawSprite call.
    struct Sprite {
        Texture* texture = nullptr;
        DWORD color = 0;
        float x = 0, y = 0, x2 = 0, y2 = 0;
    };

    explicit SoftwareGraphics(UINT frameWidth = 0, UINT frameHeight = 0);
    ~SoftwareGraphics() override;
    SoftwareGraphics(const SoftwareGraphics&) = delete;
    SoftwareGraphics& operator=(const SoftwareGraphics&) = delete;

    // Null unless the format is GS_BGRA and each side from 1 to MaxSide.
    Texture* CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool buildMipMaps,
                           bool isStatic) override;
    // Textures that are not SoftwareTextures are counted but not drawn.
    void DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2) override;

    // A new frame of that size, transparent black; false (and the frame kept)
    // for a side beyond MaxSide or when memory is short. 0 by 0 is no frame.
    bool ResizeFrame(UINT width, UINT height);
    void ClearFrame(DWORD color);
    UINT FrameWidth() const { return frameWidth; }
    UINT FrameHeight() const { return frameHeight; }
    const BYTE* FramePixels() const { return frame.get(); }
    DWORD FramePixel(UINT x, UINT y) const;  // 0xAARRGGBB; 0 outside

    UINT CreatedTextures() const { return createdTextures; }  // successful CreateTexture calls
    UINT DrawnSprites() const { return drawnSprites; }        // DrawSprite calls
    Sprite LastSprite() const { return lastSprite; }

private:
    UINT frameWidth = 0;
    UINT frameHeight = 0;
    std::unique_ptr<BYTE[]> frame;
    UINT createdTextures = 0;
    UINT drawnSprites = 0;
    Sprite lastSprite;
};

// Makes `graphics` the host's GS (null allowed) and returns the one before.
OBSAPI GraphicsSystem* InstallGraphics(GraphicsSystem* graphics);

// The pixels of a SoftwareTexture; null for any other texture.
OBSAPI const BYTE* TexturePixels(const Texture* texture);
