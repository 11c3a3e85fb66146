// The host's graphics system over libobs: a texture keeps the pixels handed
// to it and uploads them into a gs_texture_t when it is drawn; DrawSprite
// draws with OBS's default effect. Drawing needs the graphics context (inside
// a source's video_render); creating, updating and deleting textures do not.
#pragma once

#include <cstdint>
#include <vector>

#include "obs-studio/host_api.h"
#include "obs-studio/obs_handles.h"

namespace mirovan_obs {

class ObsTexture : public Texture {
public:
    ObsTexture(UINT width, UINT height, const void* pixels);
    ~ObsTexture() override;

    void SetImage(const void* data, int format, UINT pitch) override;
    UINT Width() const override { return width; }
    UINT Height() const override { return height; }

    // The texture with the latest pixels; null when it can't be made. Only
    // inside the graphics context.
    gs_texture_t* Uploaded();

private:
    UINT width;
    UINT height;
    std::vector<std::uint8_t> pixels;
    bool dirty = true;
    TexturePtr texture;
};

class ObsGraphics : public GraphicsSystem {
public:
    Texture* CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool buildMipMaps,
                           bool isStatic) override;
    void DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2) override;
};

}  // namespace mirovan_obs
