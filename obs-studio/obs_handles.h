// Owners of libobs objects beyond what obs.hpp has.
#pragma once

#include <obs.hpp>

#include <memory>

namespace mirovan_obs {

// The graphics context for one scope, on whatever thread.
class GraphicsScope {
public:
    GraphicsScope() { obs_enter_graphics(); }
    ~GraphicsScope() { obs_leave_graphics(); }
    GraphicsScope(const GraphicsScope&) = delete;
    GraphicsScope& operator=(const GraphicsScope&) = delete;
};

// A texture is destroyed inside the graphics context, which the thread that
// lets it go (OBS's destruction thread, say) may not have entered.
struct TextureDeleter {
    void operator()(gs_texture_t* texture) const
    {
        GraphicsScope graphics;
        gs_texture_destroy(texture);
    }
};
using TexturePtr = std::unique_ptr<gs_texture_t, TextureDeleter>;

// A string from bmalloc (obs_module_file, obs_module_get_config_path).
struct BfreeDeleter {
    void operator()(char* text) const { bfree(text); }
};
using BmemText = std::unique_ptr<char, BfreeDeleter>;

}  // namespace mirovan_obs
