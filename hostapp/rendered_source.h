// A source of the running scene as the video thread sees it, with a copy of
// the pixels it last handed to the host.
#pragma once

#include <string>
#include <vector>

#include "host/obsapi.h"
#include "platform/obsapi/software_graphics.h"

struct TextureSnapshot {
    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> pixels;  // B G R A, straight alpha, rows width * 4 apart

    bool Empty() const { return pixels.empty(); }
};

struct RenderedSource {
    std::u16string name;
    ImageSource* source = nullptr;  // owned by the run
    Vect2 pos;
    Vect2 size;
    TextureSnapshot lastTexture;

    // What lastTexture was copied from, to copy again only after a change.
    const Texture* copiedFrom = nullptr;
    UINT copiedUpdates = 0;
    UINT copiedCreations = 0;
};

// Copies the pixels of the texture the source drew with, when they may have
// changed since the last copy.
void RememberDrawnTexture(RenderedSource& source, const SoftwareGraphics& graphics, const Texture* drawn);
