// A drawing port that records what it is asked and answers as configured:
// for the measurement and for fault injection. It records everything the
// pixels depend on: the modes of a graphics and their order, colours, where
// rectangles and text go, a pen's width and join, a path's fill rule.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/drawing_port.h"
#include "tests/support/text.h"

namespace fake {

// 0xAARRGGBB, as the calls are recorded.
inline std::string Hex(std::uint32_t argb)
{
    // There are always eight digits, so a transparent colour keeps its zeros: 0x00345678. With the
    // prefix and the NUL that takes 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// A rectangle as "at x,y wxh", the numbers as short as they go.
inline std::string At(const gfx::RectF& r)
{
    // %g drops trailing zeros and keeps six significant digits: {0, 0, 100, 45.6f} becomes "at 0,0
    // 100x45.6". Smaller differences do not show in the record.
    char text[96];
    std::snprintf(text, sizeof text, "at %g,%g %gx%g", r.x, r.y, r.width, r.height);
    return text;
}

// The question mark is reached only for a value outside the three enumerators.
inline const char* JoinName(gfx::LineJoin join)
{
    switch (join) {
        case gfx::LineJoin::Miter:
            return "miter";
        case gfx::LineJoin::Bevel:
            return "bevel";
        case gfx::LineJoin::Round:
            return "round";
    }
    return "?";
}

inline const char* FillName(gfx::FillMode mode)
{
    return mode == gfx::FillMode::Alternate ? "alternate" : "winding";
}

// The first half is set by a test before the drawing, the second is filled by the port. The port
// and everything it makes refer to the script, so it must outlive them; the records stay readable
// after they are gone.
struct PortScript {
    bool fontsAvailable = true;  // CreateGdiFont / CreateFontFrom* yield a font
    // Every successful measurement gives this box, whatever the text or the font.
    gfx::RectF measuredBox = {0, 0, 100, 50};
    gfx::Status measureStatus = gfx::Ok;
    gfx::Status clearStatus = gfx::Ok;
    gfx::Status drawStatus = gfx::Ok;
    bool imagesAvailable = true;

    // What was asked.
    std::vector<LOGFONTW> fontsRequested;
    // Measurements are kept out of calls, so measuring again does not disturb an expected drawing
    // sequence.
    std::vector<std::string> measuredTexts;
    std::vector<std::string> calls;
};

// Creates the fake objects and passes its script to those that record. Calls made on different
// objects thus form one list, in which their order can be checked.
class Port final : public gfx::Port {
public:
    explicit Port(PortScript& script) : script(script) {}

    // Keeps the description it was created from, so Describe gives back exactly what was
    // requested.
    class GdiFont final : public gfx::GdiFont {
    public:
        explicit GdiFont(const LOGFONTW& d) : description(d) {}
        bool Describe(LOGFONTW* out) const override { return *out = description, true; }
        LOGFONTW description;
    };
    // Carries no data: the drawing calls only look at whether the font pointer is null. What was
    // asked for is in fontsRequested.
    class Font final : public gfx::Font {};
    class Format final : public gfx::StringFormat {
    public:
        explicit Format(PortScript& s) : script(s) {}
        gfx::Status SetFlags(int flags) override
        {
            script.calls.push_back("SetFlags " + std::to_string(flags));
            return gfx::Ok;
        }
        gfx::Status SetTrimming(int trimming) override
        {
            script.calls.push_back("SetTrimming " + std::to_string(trimming));
            return gfx::Ok;
        }
        PortScript& script;
    };
    // Remembers its fill mode because that matters only later, when FillPath records it. The
    // strings added are not kept in the path, only in calls.
    class Path final : public gfx::Path {
    public:
        Path(PortScript& s, gfx::FillMode mode) : script(s), fillMode(mode) {}
        // The length argument is ignored and the text is read up to its NUL, so callers must pass
        // terminated strings. The same goes for MeasureString and DrawString.
        gfx::Status AddString(const WCHAR* text, int, const gfx::Font&, const gfx::RectF& r,
                              const gfx::StringFormat&) override
        {
            script.calls.push_back("AddPathString " + test::Utf8(text) + " " + At(r));
            return gfx::Ok;
        }
        // The clone shares the script and copies the fill mode. Cloning leaves no entry in calls.
        std::unique_ptr<gfx::Path> Clone() const override { return std::make_unique<Path>(script, fillMode); }
        PortScript& script;
        gfx::FillMode fillMode;
    };
    class Graphics final : public gfx::Graphics {
    public:
        explicit Graphics(PortScript& s) : script(s) {}
        // The modes are recorded as the numbers of their enumerators, so reordering an enum
        // changes the expected texts.
        gfx::Status SetTextRenderingHint(gfx::TextRenderingHint h) override
        {
            script.calls.push_back("SetTextRenderingHint " + std::to_string(static_cast<int>(h)));
            return gfx::Ok;
        }
        gfx::Status SetCompositingMode(gfx::CompositingMode m) override
        {
            script.calls.push_back("SetCompositingMode " + std::to_string(static_cast<int>(m)));
            return gfx::Ok;
        }
        gfx::Status SetSmoothingMode(gfx::SmoothingMode m) override
        {
            script.calls.push_back("SetSmoothingMode " + std::to_string(static_cast<int>(m)));
            return gfx::Ok;
        }
        // The text is recorded even when the measurement fails. A null font, as a caller gets when
        // fontsAvailable is false, is refused before the configured status is looked at. The box
        // is written only on success, so a failure leaves the caller's value in place.
        gfx::Status MeasureString(const WCHAR* text, int, const gfx::Font* font, const gfx::RectF&,
                                  const gfx::StringFormat*, gfx::RectF* box) override
        {
            script.measuredTexts.push_back(test::Utf8(text));
            if (font == nullptr) return gfx::InvalidParameter;
            if (script.measureStatus != gfx::Ok) return script.measureStatus;
            *box = script.measuredBox;
            return gfx::Ok;
        }
        // Recorded before the configured status is returned, so a failing Clear still appears in
        // calls.
        gfx::Status Clear(std::uint32_t argb) override
        {
            script.calls.push_back("Clear " + Hex(argb));
            return script.clearStatus;
        }
        gfx::Status FillRectangle(const gfx::SolidBrush& b, const gfx::RectF& r) override
        {
            script.calls.push_back("FillRectangle " + Hex(b.argb) + " " + At(r));
            return gfx::Ok;
        }
        // An entry reads "DrawString Hi at 0,0 100x50 in 0xFFFF9000". It is added before the font
        // is checked, so an attempt without a font is visible too, and InvalidParameter then wins
        // over drawStatus.
        gfx::Status DrawString(const WCHAR* text, int, const gfx::Font* font, const gfx::RectF& r,
                               const gfx::StringFormat*, const gfx::SolidBrush& b) override
        {
            script.calls.push_back("DrawString " + test::Utf8(text) + " " + At(r) + " in " + Hex(b.argb));
            if (font == nullptr) return gfx::InvalidParameter;
            return script.drawStatus;
        }
        // The path itself is not recorded here, since its text went into calls when it was added.
        // An entry reads "DrawPath 0x7F112233 width 4 join round".
        gfx::Status DrawPath(const gfx::Pen& pen, const gfx::Path&) override
        {
            char width[32];
            // std::to_string would write a width of 4 as 4.000000; %g keeps it short.
            std::snprintf(width, sizeof width, "%g", pen.width);
            script.calls.push_back("DrawPath " + Hex(pen.argb) + " width " + width + " join " +
                                   JoinName(pen.lineJoin));
            return gfx::Ok;
        }
        gfx::Status FillPath(const gfx::SolidBrush& b, const gfx::Path& path) override
        {
            // Only this port's own Path has a fillMode to read. A path of another class gives a
            // null pointer and is named as such in the record.
            const auto* mine = dynamic_cast<const Path*>(&path);
            script.calls.push_back("FillPath " + Hex(b.argb) + " " +
                                   (mine != nullptr ? FillName(mine->fillMode) : "not a path of this port"));
            return gfx::Ok;
        }
        PortScript& script;
    };
    // The bytes start at zero and drawing never changes them, so tests judge a drawing by calls
    // and not by its pixels. Four bytes per pixel: 100 x 50 gives 20000.
    class Image final : public gfx::Image {
    public:
        Image(PortScript& s, int w, int h) : graphics(s), w(w), h(h), pixels(static_cast<size_t>(w) * h * 4)
        {
        }
        int Width() const override { return w; }
        int Height() const override { return h; }
        // The same graphics each time, owned by the image; the reference ends with it.
        gfx::Graphics& Canvas() override { return graphics; }
        const std::uint8_t* Pixels() override { return pixels.data(); }
        Graphics graphics;
        int w, h;
        std::vector<std::uint8_t> pixels;
    };

    // The request is recorded before the availability check, so attempts that yield no font can be
    // counted too.
    std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW& d) override
    {
        script.fontsRequested.push_back(d);
        if (!script.fontsAvailable) return nullptr;
        return std::make_unique<GdiFont>(d);
    }
    // Adds nothing to fontsRequested, because CreateGdiFont has already done so. Either way to a
    // Font, through a GDI font or straight from a LOGFONTW, thus leaves one entry.
    std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont&) override
    {
        if (!script.fontsAvailable) return nullptr;
        return std::make_unique<Font>();
    }
    std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW& d) override
    {
        script.fontsRequested.push_back(d);
        if (!script.fontsAvailable) return nullptr;
        return std::make_unique<Font>();
    }
    std::unique_ptr<gfx::StringFormat> CreateStringFormat() override
    {
        return std::make_unique<Format>(script);
    }
    // It writes to the same list as an image's graphics, so modes set for measuring appear among
    // the drawing calls.
    std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override
    {
        return std::make_unique<Graphics>(script);
    }
    // A refused image is recorded like a created one, as in "CreateImage 100x50", which shows the
    // size that was asked for.
    std::unique_ptr<gfx::Image> CreateImage(int w, int h) override
    {
        script.calls.push_back("CreateImage " + std::to_string(w) + "x" + std::to_string(h));
        if (!script.imagesAvailable) return nullptr;
        return std::make_unique<Image>(script, w, h);
    }
    std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode fillMode) override
    {
        return std::make_unique<Path>(script, fillMode);
    }

private:
    PortScript& script;
};

}  // namespace fake
