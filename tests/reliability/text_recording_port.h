// The platform's drawing backend with a note of the text last drawn into an
// image (plainly or as a path), so that a test can tell which line a source
// rendered without reading its glyphs.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "gfx/drawing_port.h"
#include "tests/support/text.h"

namespace test {

// Forwards every call to another port and notes text on the way. Images and paths come back
// wrapped, so that drawing on an image's canvas or adding text to a path passes through here;
// fonts, formats and measuring graphics come back as the inner port made them. The wrappers hold a
// reference to this port, which must therefore outlive them, just as the inner port must outlive
// this one. A mutex guards the noted text and its count, so one thread may read while another
// draws.
class TextRecordingPort final : public gfx::Port {
public:
    explicit TextRecordingPort(gfx::Port& inner) : inner(inner) {}

    // The text of the last DrawString or AddString into an image's path.
    std::string LastDrawn() const
    {
        const std::scoped_lock lock(mutex);
        return lastDrawn;
    }
    // Read before and after a render, the count shows whether text was drawn at all; the text
    // alone can't, since the same line drawn twice looks unchanged.
    int Drawn() const
    {
        const std::scoped_lock lock(mutex);
        return drawn;
    }

    std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW& d) override { return inner.CreateGdiFont(d); }
    std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont& f) override
    {
        return inner.CreateFontFromGdiFont(f);
    }
    std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW& d) override
    {
        return inner.CreateFontFromLogfont(d);
    }
    std::unique_ptr<gfx::StringFormat> CreateStringFormat() override { return inner.CreateStringFormat(); }
    std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override
    {
        // Not wrapped, so measuring a text never counts as drawing it.
        return inner.CreateMeasuringGraphics();
    }
    std::unique_ptr<gfx::Image> CreateImage(int width, int height) override
    {
        std::unique_ptr<gfx::Image> image = inner.CreateImage(width, height);
        // The wrapper asks the inner image for its canvas at once, so a failed creation must be
        // passed on as null here.
        if (image == nullptr) return nullptr;
        return std::make_unique<Image>(*this, std::move(image));
    }
    std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode fillMode) override
    {
        std::unique_ptr<gfx::Path> path = inner.CreatePath(fillMode);
        if (path == nullptr) return nullptr;
        return std::make_unique<Path>(*this, std::move(path));
    }

private:
    // Text and count change under one lock. Only the pointer is passed, so the whole text up to
    // its terminator is noted, whatever length the drawing call gave.
    void Note(const WCHAR* text)
    {
        const std::scoped_lock lock(mutex);
        lastDrawn = Utf8(text);
        ++drawn;
    }

    class Path final : public gfx::Path {
    public:
        Path(TextRecordingPort& port, std::unique_ptr<gfx::Path> inner) : port(port), inner(std::move(inner))
        {
        }
        gfx::Status AddString(const WCHAR* text, int length, const gfx::Font& font, const gfx::RectF& layout,
                              const gfx::StringFormat& format) override
        {
            // Noted when the text enters the path, not when the path is painted: one AddString
            // followed by DrawPath and FillPath raises the count by one, not two.
            port.Note(text);
            return inner->AddString(text, length, font, layout, format);
        }
        // The clone is the inner port's own path without a wrapper, so painting has to accept both
        // kinds.
        std::unique_ptr<gfx::Path> Clone() const override { return inner->Clone(); }
        // The drawing backend reaches the path it made through this.
        const gfx::Path& Inner() const { return *inner; }

    private:
        TextRecordingPort& port;
        std::unique_ptr<gfx::Path> inner;
    };

    // Stands in front of a canvas that the inner image owns, hence the plain reference. Only
    // DrawString leaves a note; the path calls just unwrap their argument.
    class Graphics final : public gfx::Graphics {
    public:
        Graphics(TextRecordingPort& port, gfx::Graphics& inner) : port(port), inner(inner) {}
        gfx::Status SetTextRenderingHint(gfx::TextRenderingHint h) override
        {
            return inner.SetTextRenderingHint(h);
        }
        gfx::Status SetCompositingMode(gfx::CompositingMode m) override
        {
            return inner.SetCompositingMode(m);
        }
        gfx::Status SetSmoothingMode(gfx::SmoothingMode m) override { return inner.SetSmoothingMode(m); }
        gfx::Status MeasureString(const WCHAR* text, int length, const gfx::Font* font,
                                  const gfx::RectF& layout, const gfx::StringFormat* format,
                                  gfx::RectF* box) override
        {
            return inner.MeasureString(text, length, font, layout, format, box);
        }
        gfx::Status Clear(std::uint32_t argb) override { return inner.Clear(argb); }
        gfx::Status FillRectangle(const gfx::SolidBrush& b, const gfx::RectF& r) override
        {
            return inner.FillRectangle(b, r);
        }
        gfx::Status DrawString(const WCHAR* text, int length, const gfx::Font* font, const gfx::RectF& layout,
                               const gfx::StringFormat* format, const gfx::SolidBrush& brush) override
        {
            // Noted before the inner call, so a drawing that returns an error status counts as
            // well.
            port.Note(text);
            return inner.DrawString(text, length, font, layout, format, brush);
        }
        gfx::Status DrawPath(const gfx::Pen& pen, const gfx::Path& path) override
        {
            return inner.DrawPath(pen, Unwrapped(path));
        }
        gfx::Status FillPath(const gfx::SolidBrush& brush, const gfx::Path& path) override
        {
            return inner.FillPath(brush, Unwrapped(path));
        }

    private:
        static const gfx::Path& Unwrapped(const gfx::Path& path)
        {
            // The cast gives null for a path that isn't wrapped, such as a clone, and that path
            // goes through as it is.
            const auto* wrapped = dynamic_cast<const Path*>(&path);
            return wrapped != nullptr ? wrapped->Inner() : path;
        }
        TextRecordingPort& port;
        gfx::Graphics& inner;
    };

    class Image final : public gfx::Image {
    public:
        Image(TextRecordingPort& port, std::unique_ptr<gfx::Image> inner)
            : inner(std::move(inner)), canvas(port, this->inner->Canvas())
        {
        }
        int Width() const override { return inner->Width(); }
        int Height() const override { return inner->Height(); }
        gfx::Graphics& Canvas() override { return canvas; }
        const std::uint8_t* Pixels() override { return inner->Pixels(); }

    private:
        // Must stay declared before the canvas: members are initialised in this order, and the
        // canvas refers into this image.
        std::unique_ptr<gfx::Image> inner;
        Graphics canvas;
    };

    gfx::Port& inner;
    // Mutable because the const readers lock it too.
    mutable std::mutex mutex;
    std::string lastDrawn;
    int drawn = 0;
};

}  // namespace test
