/*
 * Keeps each texture's pixels in ordinary memory and hands them to libobs only when something is
 * drawn. CreateTexture checks format and size and makes an ObsTexture, and SetImage replaces its
 * pixels and marks them dirty. DrawSprite asks Uploaded for an up-to-date libobs texture and
 * stretches it over the given rectangle.
 */
#include "obs-studio/obs_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

GraphicsSystem* GS = nullptr;
GraphicsSystem::~GraphicsSystem() = default;
Texture::~Texture() = default;

namespace mirovan_obs {
namespace {

// A square of this side needs 16384 * 16384 * 4 bytes, exactly 1 GiB, in ObsTexture's pixel
// buffer.
constexpr UINT kMaximumSide = 16384;

}  // namespace

ObsTexture::ObsTexture(UINT width, UINT height, const void* data)
    : width(width), height(height), pixels(std::size_t{width} * height * 4)
{
    if (data != nullptr) std::memcpy(pixels.data(), data, pixels.size());
}

ObsTexture::~ObsTexture() = default;

void ObsTexture::SetImage(const void* data, int format, UINT pitch)
{
    const std::size_t rowBytes = std::size_t{width} * 4;
    if (data == nullptr || format != GS_IMAGEFORMAT_BGRA || pitch < rowBytes) return;
    const auto* source = static_cast<const std::uint8_t*>(data);
    // Rows are copied singly because the source may be padded: at width 100 a row has 400 bytes,
    // and a pitch of 512 skips another 112.
    for (UINT row = 0; row < height; ++row)
        std::memcpy(pixels.data() + row * rowBytes, source + std::size_t{row} * pitch, rowBytes);
    dirty = true;
}

gs_texture_t* ObsTexture::Uploaded()
{
    if (!texture) {
        const std::uint8_t* levels[] = {pixels.data()};
        texture.reset(gs_texture_create(width, height, GS_BGRA, 1, levels, GS_DYNAMIC));
        dirty = false;
    } else if (dirty) {
        gs_texture_set_image(texture.get(), pixels.data(), width * 4, false);
        dirty = false;
    }
    return texture.get();
}

Texture* ObsGraphics::CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool, bool)
{
    if (colorFormat != HOST_GS_BGRA) return nullptr;
    if (width == 0 || height == 0 || width > kMaximumSide || height > kMaximumSide) return nullptr;
    try {
        return new ObsTexture(width, height, data);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ObsGraphics::DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2)
{
    // The default effect has no tint: the plug-in always draws untinted.
    (void)color;
    auto* own = dynamic_cast<ObsTexture*>(texture);
    if (own == nullptr) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    std::uint32_t flip = 0;
    // Reversed edges ask for a mirrored image: x = 300 and x2 = 100 become 100 to 300 with
    // GS_FLIP_U set.
    if (x2 < x) {
        std::swap(x, x2);
        flip |= GS_FLIP_U;
    }
    if (y2 < y) {
        std::swap(y, y2);
        flip |= GS_FLIP_V;
    }
    if (x2 - x <= 0.0f || y2 - y <= 0.0f) return;
    gs_texture_t* uploaded = own->Uploaded();
    if (uploaded == nullptr) return;

    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), uploaded);
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    // The sprite is drawn at the texture's own size, so the matrix does the stretching: a texture
    // 100 wide on a target 250 wide gives a factor of 2.5.
    gs_matrix_scale3f((x2 - x) / static_cast<float>(own->Width()),
                      (y2 - y) / static_cast<float>(own->Height()), 1.0f);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(uploaded, flip, 0, 0);
    gs_matrix_pop();
}

}  // namespace mirovan_obs
