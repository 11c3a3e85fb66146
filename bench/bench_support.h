// What the benchmarks share: a graphics system that does nothing, and a count
// of the program's C++ allocations (operator new is replaced in
// bench_support.cpp).
#pragma once

#include <cstdint>

#include "host/obsapi.h"

namespace bench {

std::uint64_t AllocationCount();

// Textures that keep nothing and a DrawSprite that draws nothing: what is
// measured is the source's own work.
class NullGraphics final : public GraphicsSystem {
public:
    class NullTexture final : public Texture {
    public:
        NullTexture(UINT w, UINT h) : w(w), h(h) {}
        void SetImage(const void*, int, UINT) override {}
        UINT Width() const override { return w; }
        UINT Height() const override { return h; }
        UINT w, h;
    };
    Texture* CreateTexture(UINT w, UINT h, int, const void*, bool, bool) override
    {
        last = new NullTexture(w, h);
        return last;
    }
    void DrawSprite(Texture*, DWORD, float, float, float, float) override {}
    NullTexture* last = nullptr;
};

}  // namespace bench
