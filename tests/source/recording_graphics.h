// A graphics system that records what a source hands to the host, in order,
// and can refuse to create textures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/obsapi.h"

namespace test {

// Stands in for the host's graphics system and keeps what a source does with it. RecordingGraphics
// hands out numbered RecordingTexture objects, and creation, image updates and destruction are
// written to one shared journal, so their order across textures can be checked. Sprites go to a
// list of their own. The journal's mutex also guards the request counter, the last texture and the
// sprites. Textures keep a reference to the journal and write to it when destroyed, so they must
// be gone before the graphics object is.
struct GraphicsJournal {
    std::vector<std::string> events;
    // Takes the mutex itself, so a caller must not already hold it: std::mutex cannot be locked
    // twice by one thread.
    void Add(std::string event)
    {
        const std::scoped_lock lock(mutex);
        events.push_back(std::move(event));
    }
    std::mutex mutex;
};

class RecordingTexture final : public Texture {
public:
    RecordingTexture(GraphicsJournal& journal, int id, UINT width, UINT height, const void* data)
        : journal(journal), id(id), width(width), height(height)
    {
        // Initial data comes without a pitch and is read as tightly packed rows of 4 bytes per
        // pixel.
        Copy(data, width * 4);
    }
    ~RecordingTexture() override { journal.Add("Destroy #" + std::to_string(id)); }

    void SetImage(const void* data, int format, UINT pitch) override
    {
        journal.Add("SetImage #" + std::to_string(id) + " format " + std::to_string(format) + " pitch " +
                    std::to_string(pitch));
        ++imageUpdates;
        Copy(data, pitch);
    }
    UINT Width() const override { return width; }
    UINT Height() const override { return height; }

    // 0xAARRGGBB of the pixel last handed over.
    std::uint32_t Pixel(UINT x, UINT y) const
    {
        // For a width of 32, pixel (1, 2) starts at byte (2 * 32 + 1) * 4 = 260. The bytes there
        // are blue, green, red and alpha.
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return static_cast<std::uint32_t>(pixels[at]) | static_cast<std::uint32_t>(pixels[at + 1]) << 8 |
               static_cast<std::uint32_t>(pixels[at + 2]) << 16 |
               static_cast<std::uint32_t>(pixels[at + 3]) << 24;
    }

    GraphicsJournal& journal;
    const int id;
    const UINT width;
    const UINT height;
    // Counts SetImage calls; the data given at creation is not included.
    int imageUpdates = 0;
    std::vector<std::uint8_t> pixels;

private:
    void Copy(const void* data, UINT pitch)
    {
        // Zeroed first, so a texture created without data reads as transparent black.
        pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        if (data == nullptr) return;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (UINT row = 0; row < height; ++row) {
            // Source rows lie pitch bytes apart, but width * 4 bytes are kept. With width 32 and
            // pitch 136, each row copies 128 bytes and skips 8 of padding.
            std::copy_n(bytes + static_cast<size_t>(row) * pitch, width * 4,
                        pixels.begin() + static_cast<std::ptrdiff_t>(row) * width * 4);
        }
    }
};

class RecordingGraphics final : public GraphicsSystem {
public:
    struct Sprite {
        Texture* texture;
        DWORD color;
        float x, y, x2, y2;
    };

    Texture* CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool buildMipMaps,
                           bool isStatic) override
    {
        // Sources may render on several threads at once.
        int id;
        {
            // Released before journal.Add, which locks the same mutex.
            const std::scoped_lock lock(journal.mutex);
            id = ++requests;
        }
        journal.Add("CreateTexture #" + std::to_string(id) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " format " + std::to_string(colorFormat) + " mipmaps " +
                    std::to_string(buildMipMaps) + " static " + std::to_string(isStatic));
        // Checked after the request was counted and logged, so a refused texture still uses up a
        // number and leaves an event.
        if (failCreation) return nullptr;
        auto* texture = new RecordingTexture(journal, id, width, height, data);
        const std::scoped_lock lock(journal.mutex);
        last = texture;
        return texture;
    }
    void DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2) override
    {
        const std::scoped_lock lock(journal.mutex);
        sprites.push_back({texture, color, x, y, x2, y2});
    }

    // Events that begin with that word.
    int Count(const std::string& word) const
    {
        int n = 0;
        // The added space makes the whole first word count, so "Create" does not match
        // "CreateTexture". The events are read without the lock, so no other thread may be
        // rendering.
        for (const std::string& event : journal.events) n += event.rfind(word + " ", 0) == 0 ? 1 : 0;
        return n;
    }

    GraphicsJournal journal;
    bool failCreation = false;
    int requests = 0;
    RecordingTexture* last = nullptr;  // the texture created last (it may be gone)
    std::vector<Sprite> sprites;
};

}  // namespace test
