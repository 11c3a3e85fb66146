#include "source/mirovan_music_image.h"

#include <cmath>
#include <cstring>
#include <new>

#include "bridge/runtime_host.h"
#include "plugin/plugin_state.h"
#include "plugin/view_texts.h"
#include "settings/settings_keys.h"
#include "settings/settings_message.h"
#include "source/render_worker.h"
#include "source/texture_rules.h"

namespace {

inline constexpr const WCHAR* kFallbackFace = TEXT("Arial");
inline constexpr size_t kFaceNameLimit = 31;
inline constexpr const WCHAR* kLyricsView = TEXT("lyrics");

bool HasText(const String& text)
{
    return !text.IsEmpty();
}

// True when the String holds exactly that text (null counts as empty).
bool SameText(const String& string, const WCHAR* text)
{
    if (text == nullptr || text[0] == 0) return string.IsEmpty();
    if (string.IsEmpty()) return false;
    UINT i = 0;
    for (; i < string.length && text[i] != 0; ++i) {
        if (string.text[i] != text[i]) return false;
    }
    return i == string.length && text[i] == 0;
}

int ReadInt(XElement* element, const settings::Key& key)
{
    return element->GetInt(key.name, key.loadSettings.intValue);
}

float ReadFloat(XElement* element, const settings::Key& key)
{
    return element->GetFloat(key.name, key.loadSettings.floatValue);
}

// A base size the scene can be scaled against.
bool UsableBaseSide(float side)
{
    return std::isfinite(side) && side > 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

void* MirovanMusicImage::operator new(std::size_t size)
{
    void* block = Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void MirovanMusicImage::operator delete(void* block)
{
    if (block != nullptr) Free(block);
}

ImageSource* CreateSource(XElement* element)
{
    void* block = Allocate(sizeof(MirovanMusicImage));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(MirovanMusicImage));
    try {
        return ::new (block) MirovanMusicImage(element);
    } catch (...) {
        // The host gets no object, and no exception crosses into it.
        Free(block);
        return nullptr;
    }
}

MirovanMusicImage::MirovanMusicImage(XElement* element)
    : textureSize{0, 0},
      texture(nullptr),
      element(element),
      fontSize(0),
      color(0),
      textOpacity(0),
      outline(false),
      outlineSize(0.0f),
      outlineColor(0),
      outlineOpacity(0),
      backgroundOpacity(0),
      backgroundColor(0),
      bold(false),
      italic(false),
      underline(false),
      renderedVersion(0),
      renderedSettingsVersion(0),
      rendered(false),
      renderSlot(RenderSlot::Open(&MirovanMusicImage::RenderImage))
{
    LoadSettings();
}

MirovanMusicImage::~MirovanMusicImage()
{
    // A render under way for this source finishes on its own copy of the
    // input and is thrown away.
    renderSlot->Close();
    delete texture;
    texture = nullptr;
    // The host deletes the element with its source: SettingsElement must not
    // be left naming it.
    STATE_LOCK();
    if (element != nullptr && SettingsElement == element) SettingsElement = nullptr;
}

// ---------------------------------------------------------------------------
// Settings and size

void MirovanMusicImage::LoadSettings()
{
    STATE_LOCK();
    if (element == nullptr) return;

    // Runs at every refresh once settings have changed: the face name is
    // copied only when it differs, so an unchanged one costs no allocation.
    const WCHAR* face = element->GetString(settings::kFont.name, settings::kFont.loadSettings.stringValue);
    if (!SameText(font, face)) {
        if (face == nullptr) {
            font = String();
        } else {
            font = face;
        }
    }
    color = static_cast<std::uint32_t>(ReadInt(element, settings::kColor));
    fontSize = ReadInt(element, settings::kFontSize);
    textOpacity = ReadInt(element, settings::kTextOpacity);
    backgroundColor = static_cast<std::uint32_t>(ReadInt(element, settings::kBackgroundColor));
    backgroundOpacity = ReadInt(element, settings::kBackgroundOpacity);
    bold = ReadInt(element, settings::kBold) != 0;
    italic = ReadInt(element, settings::kItalic) != 0;
    underline = ReadInt(element, settings::kUnderline) != 0;
    baseSize.x = ReadFloat(element, settings::kBaseSizeCX);
    baseSize.y = ReadFloat(element, settings::kBaseSizeCY);
    outline = ReadInt(element, settings::kOutline) == 1;
    outlineColor = static_cast<std::uint32_t>(ReadInt(element, settings::kOutlineColor));
    outlineSize = ReadFloat(element, settings::kOutlineSize);
    outlineOpacity = ReadInt(element, settings::kOutlineOpacity);
    const WCHAR* shown = element->GetString(settings::kView.name, settings::kView.loadSettings.stringValue);
    if (settings::IsClassicView(shown)) shown = nullptr;
    if (!SameText(view, shown)) view = shown != nullptr ? String(shown) : String();

    // While the component's form is open, SettingsElement names the element
    // being configured, and the form's settings must land there: another
    // source loading meanwhile leaves it alone.
    if (!ConfigurationOpen) SettingsElement = element;
}

Vect2 MirovanMusicImage::GetBaseSize() const
{
    return baseSize;
}

void MirovanMusicImage::Advance(float seconds)
{
    (void)seconds;
}

// ---------------------------------------------------------------------------
// Rendering

std::unique_ptr<gfx::GdiFont> MirovanMusicImage::CreateGdiFont(const RenderInput& input)
{
    LOGFONTW description = {};
    description.lfHeight = input.fontSize;
    description.lfWeight = input.bold ? FW_BOLD : 0;
    description.lfItalic = input.italic ? 1 : 0;
    description.lfUnderline = input.underline ? 1 : 0;
    description.lfQuality = ANTIALIASED_QUALITY;

    gfx::Port& port = gfx::ActivePort();
    if (HasText(input.font)) {
        scpy_n(description.lfFaceName, input.font.text, kFaceNameLimit);
        if (std::unique_ptr<gfx::GdiFont> made = port.CreateGdiFont(description)) return made;
    }
    scpy_n(description.lfFaceName, kFallbackFace, kFaceNameLimit);
    return port.CreateGdiFont(description);
}

void MirovanMusicImage::DrawOutlinedPath(const RenderInput& input, gfx::Graphics& graphics,
                                         const gfx::Path& path, const gfx::SolidBrush& brush)
{
    // The statuses of the outline are not reported.
    const std::unique_ptr<gfx::Path> copy = path.Clone();
    // A round join, so that no corner of a glyph grows a spike.
    const gfx::Pen pen{
        texture_rules::OutlinePenColor(input.outlineColor, input.outlineOpacity, input.textOpacity),
        input.outlineSize, gfx::LineJoin::Round};
    if (copy != nullptr) graphics.DrawPath(pen, *copy);
    graphics.FillPath(brush, path);
}

std::unique_ptr<RenderedImage> MirovanMusicImage::RenderImage(const RenderInput& input)
{
    using texture_rules::ImageSize;
    gfx::Port& port = gfx::ActivePort();

    // One copy for the whole render, taken under the lock: what is measured
    // is what is drawn.
    const String& text = input.text;
    const bool textEmpty = !HasText(text);

    std::unique_ptr<gfx::GdiFont> gdiFont = CreateGdiFont(input);
    if (gdiFont == nullptr) return nullptr;

    const std::unique_ptr<gfx::StringFormat> format = port.CreateStringFormat();
    if (format != nullptr) {
        if (input.lineWidth > 0.0f) {
            // Each line on one line, cut at the width with an ellipsis.
            format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox |
                             gfx::StringFormatFlagsMeasureTrailingSpaces | gfx::StringFormatFlagsNoWrap);
            format->SetTrimming(gfx::StringTrimmingEllipsisCharacter);
        } else {
            format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox |
                             gfx::StringFormatFlagsMeasureTrailingSpaces);
            format->SetTrimming(gfx::StringTrimmingWord);
        }
    }

    // Without a GDI+ font the render goes on: measuring and drawing fail.
    const std::unique_ptr<gfx::Font> drawingFont = port.CreateFontFromGdiFont(*gdiFont);

    gfx::RectF box{0.0f, 0.0f, 32.0f, 32.0f};
    {
        const std::unique_ptr<gfx::Graphics> measuring = port.CreateMeasuringGraphics();
        if (measuring != nullptr) measuring->SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        if (!textEmpty) {
            gfx::RectF measured = box;
            // Without a measuring surface the call fails like GDI+ on a null
            // graphics.
            const gfx::Status status =
                measuring != nullptr
                    ? measuring->MeasureString(text.text, static_cast<int>(text.length), drawingFont.get(),
                                               gfx::RectF{0.0f, 0.0f, input.lineWidth, 0.0f}, format.get(),
                                               &measured)
                    : gfx::InvalidParameter;
            if (status != gfx::Ok) {
                AppWarning(TEXT("TextSource::UpdateTexture: Gdiplus::Graphics::MeasureString failed: %u"),
                           static_cast<unsigned>(status));
            } else {
                box = measured;
            }
            if (input.outline) {
                box.width += input.outlineSize;
                box.height += input.outlineSize;
            }
        }
    }
    gdiFont.reset();

    const ImageSize size = texture_rules::FitImageSize(box, input.fontSize);

    // An image that can't be had (its memory, up to 8192 x 8192 pixels) ends
    // the render here, after one warning: nothing is drawn, nothing goes to
    // the host, and the texture keeps its size and its last content.
    std::unique_ptr<gfx::Image> image = port.CreateImage(size.width, size.height);
    if (image == nullptr) {
        AppWarning(TEXT("TextSource::UpdateTexture: no memory for a %dx%d image"), size.width, size.height);
        return nullptr;
    }
    gfx::Graphics& canvas = image->Canvas();

    const gfx::SolidBrush textBrush{texture_rules::ColorWithOpacity(input.color, input.textOpacity)};

    // The background, with the graphics' initial settings.
    const std::uint32_t background =
        texture_rules::BackgroundColor(input.backgroundColor, input.backgroundOpacity, textEmpty);
    gfx::Status cleared;
    if (texture_rules::BackgroundFillsBoxOnly(size, box)) {
        cleared = canvas.Clear(0x00000000u);
        canvas.FillRectangle(gfx::SolidBrush{background}, box);
    } else {
        cleared = canvas.Clear(background);
    }
    if (cleared != gfx::Ok) {
        AppWarning(TEXT("TextSource::UpdateTexture: Graphics::Clear failed: %u"),
                   static_cast<unsigned>(cleared));
    }

    canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    canvas.SetCompositingMode(gfx::CompositingMode::SourceOver);
    canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);

    if (!textEmpty) {
        if (input.outline) {
            // Failures of the outlined branch are not reported.
            box.x += input.outlineSize * 0.5f;
            box.y += input.outlineSize * 0.5f;
            const std::unique_ptr<gfx::Path> path = port.CreatePath(gfx::FillMode::Alternate);
            if (path != nullptr && drawingFont != nullptr && format != nullptr) {
                path->AddString(text.text, -1, *drawingFont, box, *format);
                DrawOutlinedPath(input, canvas, *path, textBrush);
            }
        } else {
            const gfx::Status drawn =
                canvas.DrawString(text.text, -1, drawingFont.get(), box, format.get(), textBrush);
            if (drawn != gfx::Ok) {
                AppWarning(TEXT("TextSource::UpdateTexture: Graphics::DrawString failed: %u"),
                           static_cast<unsigned>(drawn));
            }
        }
    }

    // The finished pixels (straight alpha) stay with the image until it goes.
    const std::uint8_t* pixels = image->Pixels();
    if (pixels == nullptr) return nullptr;
    auto rendered = std::make_unique<RenderedImage>();
    rendered->image = std::move(image);
    rendered->pixels = pixels;
    rendered->width = size.width;
    rendered->height = size.height;
    return rendered;
}

void MirovanMusicImage::UploadImage(const RenderedImage& image)
{
    // Both host operations copy the pixels during the call.
    const texture_rules::ImageSize size{image.width, image.height};
    const texture_rules::ImageSize current{textureSize.width, textureSize.height};
    switch (texture_rules::ChooseTextureAction(current, size, texture != nullptr)) {
        case texture_rules::TextureAction::UpdatePixels:
            texture->SetImage(image.pixels, GS_IMAGEFORMAT_BGRA, static_cast<UINT>(size.width) * 4u);
            break;
        case texture_rules::TextureAction::Keep:
            break;
        case texture_rules::TextureAction::Replace:
            delete texture;
            texture = nullptr;
            textureSize = {size.width, size.height};
            if (GS != nullptr) {
                texture = GS->CreateTexture(static_cast<UINT>(size.width), static_cast<UINT>(size.height),
                                            GS_BGRA, image.pixels, false, false);
            }
            break;
    }
}

void MirovanMusicImage::UpdateTexture(const RenderInput& input)
{
    if (const std::unique_ptr<RenderedImage> image = RenderImage(input)) UploadImage(*image);
}

void MirovanMusicImage::UploadFinishedImage()
{
    std::unique_ptr<RenderedImage> image = renderSlot->Take();
    if (image == nullptr) return;
    UploadImage(*image);
    renderSlot->Recycle(std::move(image));
}

// ---------------------------------------------------------------------------
// Refresh, drawing, start and stop

bool MirovanMusicImage::TakeRenderInput(RenderInput& input)
{
    if (view.IsEmpty()) {
        // TextChanged is the plug-in's signal, shared by all sources; the
        // version lets every other source render the same change once too.
        if (!TextChanged && renderedVersion == TextVersion && renderedView.IsEmpty()) return false;
        renderedVersion = TextVersion;
        renderedView = String();
        // Cleared by the first source that renders, whatever the outcome of
        // its render. A line that arrives during the render sets it again.
        TextChanged = false;
    } else {
        // A view's source leaves the classic flag alone: it renders each
        // version of its view, and again after each settings message.
        const ViewTexts::Entry* shown = Views.Find(ViewTexts::TextView(view.text, view.length));
        const std::uint64_t version = shown != nullptr ? shown->version : 0;
        if (rendered && renderedView == view && renderedVersion == version &&
            renderedSettingsVersion == SettingsVersion)
            return false;
        renderedVersion = version;
        if (renderedView != view) renderedView = view;
    }
    renderedSettingsVersion = SettingsVersion;
    rendered = true;
    CopyRenderInput(input);
    return true;
}

void MirovanMusicImage::CopyRenderInput(RenderInput& input) const
{
    if (view.IsEmpty()) {
        input.text = CurrentText;
    } else if (const ViewTexts::Entry* shown = Views.Find(ViewTexts::TextView(view.text, view.length))) {
        input.text = shown->text.c_str();
    } else {
        input.text = String();
    }
    input.font = font;
    // Drawn within the form's limits; the fields keep the stored values.
    input.fontSize = texture_rules::DrawnFontSize(fontSize);
    input.color = color;
    input.textOpacity = textOpacity;
    input.outline = outline;
    input.outlineSize = texture_rules::DrawnOutlineSize(outlineSize);
    input.outlineColor = outlineColor;
    input.outlineOpacity = outlineOpacity;
    input.backgroundOpacity = backgroundOpacity;
    input.backgroundColor = backgroundColor;
    input.bold = bold;
    input.italic = italic;
    input.underline = underline;
    // The lyrics view keeps within its box: a line longer than the base
    // width is cut there with an ellipsis.
    input.lineWidth = 0.0f;
    if (SameText(view, kLyricsView) && UsableBaseSide(baseSize.x)) input.lineWidth = baseSize.x;
}

void MirovanMusicImage::UpdateTexture()
{
    RenderInput input;
    {
        STATE_LOCK();
        CopyRenderInput(input);
    }
    UpdateTexture(input);
}

void MirovanMusicImage::ApplyPendingChanges()
{
    RenderInput input;
    bool changed;
    {
        STATE_LOCK();
        // Once set, SettingsChanged stays set: every refresh reads the settings.
        if (SettingsChanged) LoadSettings();
        changed = TakeRenderInput(input);
    }
    // The render runs on the worker: this thread only hands the copy over
    // and uploads what the worker finished, never waiting for it.
    if (changed) renderSlot->Submit(std::move(input));
    UploadFinishedImage();
}

void MirovanMusicImage::RequestRender()
{
    RenderInput input;
    {
        STATE_LOCK();
        CopyRenderInput(input);
    }
    renderSlot->Submit(std::move(input));
}

void MirovanMusicImage::WaitForPendingRenders()
{
    renderSlot->Wait();
}

void MirovanMusicImage::Draw(const Vect2& pos, const Vect2& size)
{
    if (texture == nullptr || GS == nullptr) return;
    // A base size that can't scale (zero, negative, NaN, infinite) would put
    // the sprite's corners at infinity or NaN: draw nothing instead.
    if (!UsableBaseSide(baseSize.x) || !UsableBaseSide(baseSize.y)) return;
    const float scaleX = size.x / baseSize.x;
    const float scaleY = size.y / baseSize.y;
    const float right = pos.x + static_cast<float>(textureSize.width) * scaleX;
    const float bottom = pos.y + static_cast<float>(textureSize.height) * scaleY;
    GS->DrawSprite(texture, 0xFFFFFFFFu, pos.x, pos.y, right, bottom);
}

void MirovanMusicImage::StartComponent()
{
    SendSettings();
    SendCommand(String(TEXT("start")));
}

void MirovanMusicImage::StopComponent()
{
    SendCommand(String(TEXT("stop")));
}
