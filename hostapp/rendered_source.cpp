#include "hostapp/rendered_source.h"

#include <cstring>

void RememberDrawnTexture(RenderedSource& source, const SoftwareGraphics& graphics, const Texture* drawn)
{
    const auto* texture = dynamic_cast<const SoftwareTexture*>(drawn);
    if (texture == nullptr || texture->Pixels() == nullptr) return;
    // A texture made after the last copy may sit at the address of a deleted
    // one, so the count of creations is part of what is compared.
    if (texture == source.copiedFrom && texture->ImageUpdates() == source.copiedUpdates &&
        graphics.CreatedTextures() == source.copiedCreations) {
        return;
    }
    TextureSnapshot& snap = source.lastTexture;
    snap.width = texture->Width();
    snap.height = texture->Height();
    const size_t bytes = static_cast<size_t>(snap.width) * snap.height * 4;
    snap.pixels.resize(bytes);
    std::memcpy(snap.pixels.data(), texture->Pixels(), bytes);
    source.copiedFrom = texture;
    source.copiedUpdates = texture->ImageUpdates();
    source.copiedCreations = graphics.CreatedTextures();
}
