// The song-request source: one line of text rendered into a host texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/drawing_port.h"
#include "host/obsapi.h"

class MirovanMusicImage : public ImageSource {
public:
    explicit MirovanMusicImage(XElement* element);
    ~MirovanMusicImage() override;
    MirovanMusicImage(const MirovanMusicImage&) = delete;
    MirovanMusicImage& operator=(const MirovanMusicImage&) = delete;

    void ApplyPendingChanges() override;
    void Advance(float seconds) override;
    void Draw(const Vect2& pos, const Vect2& size) override;
    Vect2 GetBaseSize() const override;
    void LoadSettings() override;
    void StartComponent() override;
    void StopComponent() override;

    // Renders CurrentText into the texture. The caller holds the state lock.
    void UpdateTexture();
    // The GDI font of the settings, falling back to Arial; null when neither
    // can be made.
    std::unique_ptr<gfx::GdiFont> CreateGdiFont() const;
    // Strokes a copy of the path with the outline pen, then fills the path
    // itself with the text brush, so the glyphs cover the inner half of the
    // stroke.
    void DrawOutlinedPath(gfx::Graphics& graphics, const gfx::Path& path, const gfx::SolidBrush& brush) const;

    // The object's memory comes from and goes back to the host allocator, so
    // that the host's delete of an ImageSource gives it back there.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    struct TextureSize {
        int width = 0;
        int height = 0;
    };

    // Read-only views of the fields.
    const TextureSize& GetTextureSize() const { return textureSize; }
    Texture* GetTexture() const { return texture; }
    const String& GetFont() const { return font; }
    int GetFontSize() const { return fontSize; }
    std::uint32_t GetColor() const { return color; }
    bool IsOutlined() const { return outline; }
    bool IsBold() const { return bold; }

private:
    Vect2 baseSize;
    TextureSize textureSize;
    Texture* texture;
    XElement* element;
    String font;
    int fontSize;
    std::uint32_t color;
    int textOpacity;
    bool outline;
    float outlineSize;
    std::uint32_t outlineColor;
    int outlineOpacity;
    int backgroundOpacity;
    std::uint32_t backgroundColor;
    bool bold;
    bool italic;
    bool underline;
    // The TextVersion this source last rendered: with several sources, each
    // renders every new line once, not only the first one asked.
    std::uint64_t renderedVersion;
};

// The creation callback registered with the host: a new source for that
// settings element, in memory from MainAllocator, or null when none can be had.
ImageSource* CreateSource(XElement* element);
