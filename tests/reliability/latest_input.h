// Whether a source shows its newest input: its texture holds exactly what a
// render of what it shows now gives. Renders run on the render worker, so the
// drawing thread can't tell which line a render was for; the pixels can.
#pragma once

#include <cstring>
#include <vector>

#include "platform/obsapi/software_graphics.h"
#include "source/mirovan_music_image.h"

namespace test {

// The frame writer's refresh: the changes handed over, the renders waited
// for, the newest image uploaded.
inline void Settle(ImageSource& source)
{
    auto& own = static_cast<MirovanMusicImage&>(source);
    own.ApplyPendingChanges();
    own.WaitForPendingRenders();
    own.ApplyPendingChanges();
}

inline bool ShowsItsLatestInput(ImageSource& source)
{
    auto& own = static_cast<MirovanMusicImage&>(source);
    const auto* texture = dynamic_cast<const SoftwareTexture*>(own.GetTexture());
    if (texture == nullptr || texture->Pixels() == nullptr) return false;
    const std::size_t bytes = static_cast<std::size_t>(texture->Width()) * texture->Height() * 4;
    const std::vector<BYTE> shown(texture->Pixels(), texture->Pixels() + bytes);
    const MirovanMusicImage::TextureSize size = own.GetTextureSize();
    own.UpdateTexture();  // the same input again, rendered on this thread
    const auto* again = dynamic_cast<const SoftwareTexture*>(own.GetTexture());
    return again == texture && own.GetTextureSize().width == size.width &&
           own.GetTextureSize().height == size.height &&
           std::memcmp(again->Pixels(), shown.data(), bytes) == 0;
}

}  // namespace test
