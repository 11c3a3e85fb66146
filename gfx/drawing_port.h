// The drawing port: what the text source asks of the platform to measure and
// render a line of text. Shaped after GDI + GDI+ (the Windows backend is a
// thin translation); the Linux backend is Cairo + Pango.
//
// Every object is owned by a std::unique_ptr and released when it goes.
// Images are 32-bit pixels, B G R A in memory (0xAARRGGBB little endian),
// straight (not premultiplied) alpha, top row first, rows of width * 4 bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace gfx {

// GDI+ status numbers: 0 is success.
enum Status : std::uint32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
};

struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// String format flags and trimming (GDI+ values).
enum : int {
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

enum class TextRenderingHint { SystemDefault = 0, AntiAlias = 4 };
enum class CompositingMode { SourceOver = 0, SourceCopy = 1 };
enum class SmoothingMode { Default = 0, AntiAlias = 4 };
// How a path's overlapping contours fill (GDI+ FillMode).
enum class FillMode { Alternate = 0, Winding = 1 };
// How a pen joins its segments (GDI+ LineJoin).
enum class LineJoin { Miter = 0, Bevel = 1, Round = 2 };

// A GDI logical font (HFONT) made from a LOGFONTW.
class GdiFont {
public:
    virtual ~GdiFont() = default;
    // The description read back from the font (GetObjectW).
    virtual bool Describe(LOGFONTW* description) const = 0;
};

// A GDI+ font.
class Font {
public:
    virtual ~Font() = default;
};

// A private copy of the generic typographic string format.
class StringFormat {
public:
    virtual ~StringFormat() = default;
    virtual Status SetFlags(int flags) = 0;
    virtual Status SetTrimming(int trimming) = 0;
};

// A path of glyph outlines, filled by the rule it was made with.
class Path {
public:
    virtual ~Path() = default;
    // Adds the text's outlines laid out in the rectangle like drawn text, with
    // the font's family and style and its size as em size.
    virtual Status AddString(const WCHAR* text, int length, const Font& font, const RectF& layout,
                             const StringFormat& format) = 0;
    virtual std::unique_ptr<Path> Clone() const = 0;
};

struct SolidBrush {
    std::uint32_t argb = 0;
};

// A pen in world units; like a new GDI+ pen it joins with mitres unless
// told otherwise.
struct Pen {
    std::uint32_t argb = 0;
    float width = 1.0f;
    LineJoin lineJoin = LineJoin::Miter;
};

// A drawing surface: a measuring surface on a memory device context, or the
// graphics of an image.
class Graphics {
public:
    virtual ~Graphics() = default;
    virtual Status SetTextRenderingHint(TextRenderingHint hint) = 0;
    virtual Status SetCompositingMode(CompositingMode mode) = 0;
    virtual Status SetSmoothingMode(SmoothingMode mode) = 0;

    // The box that the text takes laid out in `layout` (a zero size: no limit).
    // length -1: up to the terminating NUL.
    virtual Status MeasureString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                                 const StringFormat* format, RectF* box) = 0;
    // Sets every pixel to exactly that colour, alpha included.
    virtual Status Clear(std::uint32_t argb) = 0;
    virtual Status FillRectangle(const SolidBrush& brush, const RectF& rect) = 0;
    virtual Status DrawString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                              const StringFormat* format, const SolidBrush& brush) = 0;
    virtual Status DrawPath(const Pen& pen, const Path& path) = 0;
    virtual Status FillPath(const SolidBrush& brush, const Path& path) = 0;
};

// An image of width x height pixels in the layout above, drawn into in place.
class Image {
public:
    virtual ~Image() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The graphics drawing into this image (owned by the image).
    virtual Graphics& Canvas() = 0;
    // The finished pixels in the layout above, valid while the image lives.
    // Drawing after this call is not allowed.
    virtual const std::uint8_t* Pixels() = 0;
};

class Port {
public:
    virtual ~Port() = default;

    // CreateFontIndirectW: a font for the description, or null.
    virtual std::unique_ptr<GdiFont> CreateGdiFont(const LOGFONTW& description) = 0;
    // A GDI+ font equal to the GDI font, or null.
    virtual std::unique_ptr<Font> CreateFontFromGdiFont(const GdiFont& font) = 0;
    // GdipCreateFontFromLogfontW on a screen-compatible memory DC, or null.
    virtual std::unique_ptr<Font> CreateFontFromLogfont(const LOGFONTW& description) = 0;
    // A copy of the generic typographic string format, or null.
    virtual std::unique_ptr<StringFormat> CreateStringFormat() = 0;
    // A measuring surface on a memory device context compatible with the
    // screen, or null.
    virtual std::unique_ptr<Graphics> CreateMeasuringGraphics() = 0;
    // An image of that size, or null when its memory can't be had.
    virtual std::unique_ptr<Image> CreateImage(int width, int height) = 0;
    // An empty path that fills by that rule, or null.
    virtual std::unique_ptr<Path> CreatePath(FillMode fillMode) = 0;
    // Loads, on the calling thread, what its first render would otherwise
    // load (fonts the fallback reaches for, the colour emoji font), so that
    // a thread that renders for a long time pays for it once, up front.
    virtual void PrepareThread() {}
};

// The platform's backend.
Port& DefaultPort();

// The port in use: the platform's backend unless a test has put another in
// place with ScopedPort.
Port& ActivePort();

class ScopedPort {
public:
    explicit ScopedPort(Port& port);
    ~ScopedPort();
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;

private:
    Port* previous;
};

}  // namespace gfx
