// The song-request source: one line of text rendered into a host texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/drawing_port.h"
#include "host/obsapi.h"

class RenderSlot;
struct RenderedImage;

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

    // What one render needs: the text and the drawing settings, copied under
    // the state lock so that the render itself runs without it.
    struct RenderInput {
        String text;
        String font;
        int fontSize = 0;
        std::uint32_t color = 0;
        int textOpacity = 0;
        bool outline = false;
        float outlineSize = 0.0f;
        std::uint32_t outlineColor = 0;
        int outlineOpacity = 0;
        int backgroundOpacity = 0;
        std::uint32_t backgroundColor = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        // When above 0, each line is cut at this width with an ellipsis (the
        // lyrics view, at its box: its base width); 0 for no limit.
        float lineWidth = 0.0f;
    };

    // Hands what the source shows now to the render worker, whatever the
    // flags say; the image shows from the next ApplyPendingChanges after the
    // render (a settings change that must show at once).
    void RequestRender();
    // Blocks until every render handed to the worker for this source has
    // finished; the next ApplyPendingChanges then uploads the newest. For
    // frame writers that want the same frames on every run: a live drawing
    // thread never calls it.
    void WaitForPendingRenders();

    // Renders what the source shows now on the calling thread and uploads it
    // (for tools and tests; the hosts go through the worker).
    void UpdateTexture();
    // Renders the input on the calling thread and uploads it into the
    // texture.
    void UpdateTexture(const RenderInput& input);
    // The render itself: the input's image, or null when there is none to
    // show (no font, no memory). Touches nothing but the input and the
    // drawing port: safe on any thread.
    static std::unique_ptr<RenderedImage> RenderImage(const RenderInput& input);
    // The GDI font of the settings, falling back to Arial; null when neither
    // can be made.
    static std::unique_ptr<gfx::GdiFont> CreateGdiFont(const RenderInput& input);
    // Strokes a copy of the path with the outline pen, then fills the path
    // itself with the text brush, so the glyphs cover the inner half of the
    // stroke.
    static void DrawOutlinedPath(const RenderInput& input, gfx::Graphics& graphics, const gfx::Path& path,
                                 const gfx::SolidBrush& brush);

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
    // The view the source shows; empty for the classic line.
    const String& GetView() const { return view; }

private:
    // On the drawing thread: the newest finished image, when there is one,
    // into the texture by the texture rule.
    void UploadFinishedImage();
    void UploadImage(const RenderedImage& image);

    // Under the state lock: when this source has something new to show,
    // copies it into `input`, notes it as rendered and returns true.
    bool TakeRenderInput(RenderInput& input);
    // Under the state lock: the text the source shows now and its settings.
    void CopyRenderInput(RenderInput& input) const;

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
    // The view it shows: empty for the classic line (CurrentText).
    String view;
    // What this source last rendered: the view (empty: the classic line),
    // its version (TextVersion, or the view's own) and, for a view, the
    // SettingsVersion. With several sources, each renders every change of
    // what it shows once, not only the first one asked.
    String renderedView;
    std::uint64_t renderedVersion;
    std::uint64_t renderedSettingsVersion;
    bool rendered;
    // The hand-over to the render worker (source/render_worker.h).
    std::shared_ptr<RenderSlot> renderSlot;
};

// The creation callback registered with the host: a new source for that
// settings element, in memory from MainAllocator, or null when none can be had.
ImageSource* CreateSource(XElement* element);
