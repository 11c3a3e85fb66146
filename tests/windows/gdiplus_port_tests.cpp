// The GDI + GDI+ backend of the drawing port, checked through what it draws:
// pixel properties that hold on Windows and under Wine alike (never exact
// glyph bitmaps or widths).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/drawing_port.h"

namespace {

using Pixels = std::vector<std::uint32_t>;  // 0xAARRGGBB, top row first

// Draws into images through the port and judges the result by reading the pixels back as
// straight-alpha ARGB values. The fixture holds the shared path: a LOGFONTW becomes a GDI font and
// then a port font, text is drawn with a common format and hints, and Read copies the pixels out
// before the image goes away. Solid fills and clears are compared exactly, while text is judged by
// counts, limits and comparisons between drawings. The CJK fixture reuses the same path with a
// Chinese face name, which must survive whatever the ANSI code page is.
constexpr std::uint32_t kTransparent = 0x00000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

LOGFONTW Description(const wchar_t* face, LONG height)
{
    // Zeroed first, so copying at most LF_FACESIZE - 1 characters always leaves a terminator.
    LOGFONTW description = {};
    description.lfHeight = height;
    description.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    return description;
}

std::uint32_t Alpha(std::uint32_t argb)
{
    // The top byte: 0x80102030 gives 0x80, and Rgb below gives 0x102030.
    return argb >> 24;
}
std::uint32_t Rgb(std::uint32_t argb)
{
    return argb & 0x00FFFFFF;
}

class GdiplusPortTest : public testing::Test {
protected:
    gfx::Port& port = gfx::DefaultPort();

    std::unique_ptr<gfx::Font> FontFor(const wchar_t* face, LONG height)
    {
        // The GDI font ends with this method, so the font returned must work without it. Null
        // comes back if either step fails.
        const std::unique_ptr<gfx::GdiFont> gdiFont = port.CreateGdiFont(Description(face, height));
        if (!gdiFont) return nullptr;
        return port.CreateFontFromGdiFont(*gdiFont);
    }

    std::unique_ptr<gfx::StringFormat> Format()
    {
        std::unique_ptr<gfx::StringFormat> format = port.CreateStringFormat();
        if (format) {
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // method has one to return.
            EXPECT_EQ(format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox |
                                       gfx::StringFormatFlagsMeasureTrailingSpaces),
                      gfx::Ok);
            EXPECT_EQ(format->SetTrimming(gfx::StringTrimmingWord), gfx::Ok);
        }
        return format;
    }

    static Pixels Read(gfx::Image& image)
    {
        // Relies on rows that follow each other without padding, four bytes a pixel: 40 x 34 gives
        // 1360 values and 5440 bytes. The copy stays valid after the image is destroyed.
        Pixels pixels(static_cast<std::size_t>(image.Width()) * image.Height());
        std::memcpy(pixels.data(), image.Pixels(), pixels.size() * 4);
        return pixels;
    }

    static void PrepareForText(gfx::Graphics& canvas)
    {
        // A failed assertion leaves only this helper; the caller goes on drawing, with the failure
        // recorded.
        ASSERT_EQ(canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias), gfx::Ok);
        ASSERT_EQ(canvas.SetCompositingMode(gfx::CompositingMode::SourceOver), gfx::Ok);
        ASSERT_EQ(canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias), gfx::Ok);
    }

    // The text drawn plainly in that colour on a transparent image.
    Pixels DrawText(const wchar_t* face, const wchar_t* text, std::uint32_t argb, int width = 160,
                    int height = 64)
    {
        const std::unique_ptr<gfx::Font> font = FontFor(face, 40);
        const std::unique_ptr<gfx::StringFormat> format = Format();
        const std::unique_ptr<gfx::Image> image = port.CreateImage(width, height);
        // The empty result marks the failure, so callers check for it before they look at pixels.
        if (!font || !format || !image) {
            ADD_FAILURE() << "no font, format or image";
            return {};
        }
        gfx::Graphics& canvas = image->Canvas();
        EXPECT_EQ(canvas.Clear(kTransparent), gfx::Ok);
        PrepareForText(canvas);
        const gfx::RectF layout{0, 0, static_cast<float>(width), static_cast<float>(height)};
        // A length of -1 means that the text runs to its terminator.
        EXPECT_EQ(canvas.DrawString(text, -1, font.get(), layout, format.get(), gfx::SolidBrush{argb}),
                  gfx::Ok);
        return Read(*image);
    }
};

// Takes a plain function pointer, so a lambda passed here must not capture anything.
int CountIf(const Pixels& pixels, bool (*predicate)(std::uint32_t))
{
    int count = 0;
    for (std::uint32_t pixel : pixels) count += predicate(pixel) ? 1 : 0;
    return count;
}

bool Inked(std::uint32_t pixel)
{
    // Even the faintest antialiased edge counts as ink.
    return Alpha(pixel) != 0;
}

TEST_F(GdiplusPortTest, NewImageIsTransparent)
{
    const std::unique_ptr<gfx::Image> image = port.CreateImage(40, 34);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Height(), 34);
    // Read without a Clear, so the zeros must come from the creation of the image itself.
    const Pixels pixels = Read(*image);
    EXPECT_EQ(CountIf(pixels, Inked), 0);
}

TEST_F(GdiplusPortTest, ImpossibleImageSizesGiveNoImage)
{
    EXPECT_FALSE(port.CreateImage(0, 32));
    EXPECT_FALSE(port.CreateImage(32, -1));
}

TEST_F(GdiplusPortTest, ClearSetsEveryPixelExactly)
{
    // The translucent values show whether colours are kept as straight alpha. Scaled by its alpha
    // of 1, 0x01020304 would have its channels rounded to 0 and could not be restored.
    for (std::uint32_t argb :
         {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF123456u, 0x80FF8000u, 0x01020304u}) {
        SCOPED_TRACE(testing::Message() << std::hex << argb);
        const std::unique_ptr<gfx::Image> image = port.CreateImage(34, 32);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->Canvas().Clear(0xFF00FF00), gfx::Ok);  // something else first
        ASSERT_EQ(image->Canvas().Clear(argb), gfx::Ok);
        const Pixels pixels = Read(*image);
        int exact = 0;
        // Matches are counted rather than asserted one by one, so a wrong clear gives one failure
        // and not up to 1088.
        for (std::uint32_t pixel : pixels) exact += pixel == argb ? 1 : 0;
        EXPECT_EQ(exact, static_cast<int>(pixels.size())) << "first pixel " << std::hex << pixels[0];
    }
}

// A straight-alpha bitmap keeps the colour of a transparent clear where
// nothing covers it; the Cairo backend does the same.
TEST_F(GdiplusPortTest, TransparentPixelsKeepTheColourOfTheClear)
{
    for (std::uint32_t clear : {0x00112233u, 0x00FFFFFFu, 0x00000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << clear);
        const std::unique_ptr<gfx::Image> image = port.CreateImage(67, 9);
        ASSERT_TRUE(image);
        gfx::Graphics& canvas = image->Canvas();
        // An opaque colour goes first, so the transparent clear has to replace the colour channels
        // and not just the alpha.
        ASSERT_EQ(canvas.Clear(0xFF445566), gfx::Ok);
        ASSERT_EQ(canvas.Clear(clear), gfx::Ok);
        ASSERT_EQ(canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias), gfx::Ok);
        // A fill with alpha 0 over the whole image must change nothing, not even the hidden
        // colour; red here would show that it did.
        ASSERT_EQ(canvas.FillRectangle({0x00FF0000}, {0, 0, 67, 9}), gfx::Ok);
        // Spans x from 10.5 to 30.5 and y from 2 to 6: columns 11 to 29 are fully covered, columns
        // 10 and 30 only by half.
        ASSERT_EQ(canvas.FillRectangle({0xFF3366CC}, {10.5f, 2, 20, 4}), gfx::Ok);
        const Pixels pixels = Read(*image);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 67; ++x) {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * 67 + x];
                // Includes the two half-covered columns, which the conditions below treat
                // separately.
                const bool inside = y >= 2 && y < 6 && x >= 10 && x <= 30;
                if (inside && x > 10 && x < 30) {
                    ASSERT_NE(Alpha(pixel), 0u) << x << "," << y;
                } else if (!inside || Alpha(pixel) == 0) {  // the edge columns: partly covered or not at all
                    ASSERT_EQ(pixel, clear) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(GdiplusPortTest, TopRowComesFirst)
{
    // A band across the top eighth: the host receives the top row first.
    const std::unique_ptr<gfx::Image> image = port.CreateImage(64, 32);
    ASSERT_TRUE(image);
    gfx::Graphics& canvas = image->Canvas();
    ASSERT_EQ(canvas.Clear(kTransparent), gfx::Ok);
    ASSERT_EQ(canvas.FillRectangle(gfx::SolidBrush{kRed}, gfx::RectF{0, 0, 64, 4}), gfx::Ok);
    const Pixels pixels = Read(*image);
    // A pixel lies at y * 64 + x, so the band ends with row 3, which starts at 192, and row 4 at
    // 256 is already clear. An image stored bottom row first would have its red at the other end.
    for (int x : {0, 31, 63}) {
        EXPECT_EQ(pixels[x], kRed) << "top row, x " << x;
        EXPECT_EQ(pixels[3 * 64 + x], kRed) << "fourth row, x " << x;
        EXPECT_EQ(pixels[4 * 64 + x], kTransparent) << "fifth row, x " << x;
        EXPECT_EQ(pixels[31 * 64 + x], kTransparent) << "bottom row, x " << x;
    }
}

TEST_F(GdiplusPortTest, FilledRectangleCoversItsPixelsOnly)
{
    const std::unique_ptr<gfx::Image> image = port.CreateImage(64, 32);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Canvas().Clear(kTransparent), gfx::Ok);
    // Covers x 8 to 23 and y 8 to 15. The probe at (16, 12) lies inside, (16, 4) above it and (40,
    // 12) to its right.
    ASSERT_EQ(image->Canvas().FillRectangle(gfx::SolidBrush{0x80102030}, gfx::RectF{8, 8, 16, 8}), gfx::Ok);
    const Pixels pixels = Read(*image);
    EXPECT_EQ(Alpha(pixels[12 * 64 + 16]), 0x80u);
    EXPECT_EQ(Rgb(pixels[12 * 64 + 16]), 0x102030u);
    EXPECT_EQ(pixels[4 * 64 + 16], kTransparent);
    EXPECT_EQ(pixels[12 * 64 + 40], kTransparent);
}

TEST_F(GdiplusPortTest, PlainTextIsDrawnInTheBrushColour)
{
    const Pixels pixels = DrawText(L"Arial", L"Hello", kRed);
    ASSERT_FALSE(pixels.empty());
    int opaque = 0;
    for (std::uint32_t pixel : pixels) {
        // Only fully covered pixels are compared; at the antialiased edges the colour may be off
        // by rounding.
        if (Alpha(pixel) == 255) {
            ++opaque;
            EXPECT_EQ(Rgb(pixel), 0xFF0000u) << std::hex << pixel;
        }
    }
    EXPECT_GT(opaque, 50) << "the glyphs' inner pixels are fully opaque";
    EXPECT_GT(CountIf(pixels, [](std::uint32_t p) { return Alpha(p) == 0; }),
              static_cast<int>(pixels.size() / 2))
        << "most of the image stays transparent";
}

TEST_F(GdiplusPortTest, TextOpacityReachesThePixels)
{
    const Pixels pixels = DrawText(L"Arial", L"Hello", 0x7F00FF00);
    ASSERT_FALSE(pixels.empty());
    std::uint32_t maximum = 0;
    // The strongest alpha belongs to pixels the glyphs cover completely, where the brush's own
    // 0x7F should arrive; the limits below allow one step of rounding.
    for (std::uint32_t pixel : pixels) maximum = std::max(maximum, Alpha(pixel));
    EXPECT_GE(maximum, 0x7Eu);
    EXPECT_LE(maximum, 0x7Fu);
}

TEST_F(GdiplusPortTest, MeasuringCountsTrailingSpaces)
{
    const std::unique_ptr<gfx::Font> font = FontFor(L"Arial", 40);
    const std::unique_ptr<gfx::StringFormat> format = Format();
    const std::unique_ptr<gfx::Graphics> measuring = port.CreateMeasuringGraphics();
    ASSERT_TRUE(font && format && measuring);
    ASSERT_EQ(measuring->SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias), gfx::Ok);

    gfx::RectF word, spaced;
    ASSERT_EQ(measuring->MeasureString(L"Hello", -1, font.get(), gfx::RectF{}, format.get(), &word), gfx::Ok);
    // The explicit length of 8 takes in the five letters and the three spaces. The empty layout
    // rectangle sets no limit on the width.
    ASSERT_EQ(measuring->MeasureString(L"Hello   ", 8, font.get(), gfx::RectF{}, format.get(), &spaced),
              gfx::Ok);
    // The limits are loose on purpose of portability: widths differ between systems, but three
    // counted spaces are worth more than 10 units at this size.
    EXPECT_GT(word.width, 40.0f);
    EXPECT_GT(word.height, 30.0f);
    EXPECT_GT(spaced.width, word.width + 10.0f);
    EXPECT_FLOAT_EQ(spaced.height, word.height);
}

TEST_F(GdiplusPortTest, MeasuringWithoutAFontFails)
{
    const std::unique_ptr<gfx::Graphics> measuring = port.CreateMeasuringGraphics();
    ASSERT_TRUE(measuring);
    // Filled with four different values, so a box written to despite the failure would be noticed.
    gfx::RectF box{1, 2, 3, 4};
    EXPECT_NE(measuring->MeasureString(L"Hello", -1, nullptr, gfx::RectF{}, nullptr, &box), gfx::Ok);
    EXPECT_FLOAT_EQ(box.width, 3.0f) << "the box stays as it was";
}

TEST_F(GdiplusPortTest, OutlinedTextHasItsOutlineColourAroundTheFill)
{
    const std::unique_ptr<gfx::Font> font = FontFor(L"Arial", 40);
    const std::unique_ptr<gfx::StringFormat> format = Format();
    const std::unique_ptr<gfx::Image> image = port.CreateImage(160, 64);
    const std::unique_ptr<gfx::Path> path = port.CreatePath(gfx::FillMode::Alternate);
    ASSERT_TRUE(font && format && image && path);
    ASSERT_EQ(path->AddString(L"Hello", -1, *font, gfx::RectF{2, 2, 160, 64}, *format), gfx::Ok);
    // The outline uses the copy and the fill the original, so a clone that is incomplete or spoils
    // its source shows in the picture.
    const std::unique_ptr<gfx::Path> copy = path->Clone();
    ASSERT_TRUE(copy);

    gfx::Graphics& canvas = image->Canvas();
    ASSERT_EQ(canvas.Clear(kTransparent), gfx::Ok);
    PrepareForText(canvas);
    // The stroke has to come first. It is 4 wide and centred on the contour, so 2 lie outside the
    // glyph, and the fill then covers the 2 inside; the other way round the stroke would eat into
    // the red.
    ASSERT_EQ(canvas.DrawPath(gfx::Pen{kBlue, 4.0f, gfx::LineJoin::Round}, *copy), gfx::Ok);
    ASSERT_EQ(canvas.FillPath(gfx::SolidBrush{kRed}, *path), gfx::Ok);
    const Pixels pixels = Read(*image);

    // Counts only pixels of the pure, opaque colour, leaving out blended edges.
    const int blue = CountIf(pixels, [](std::uint32_t p) { return p == kBlue; });
    const int red = CountIf(pixels, [](std::uint32_t p) { return p == kRed; });
    EXPECT_GT(blue, 50) << "the outline shows around the glyphs";
    EXPECT_GT(red, 50) << "the fill covers the inner half of the stroke";
    // The outline lies outside the fill: left of the first red pixel of a row
    // through the glyphs there is a blue one.
    int rowsWithOutlineFirst = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 160; ++x) {
            const std::uint32_t pixel = pixels[y * 160 + x];
            // The first red or blue pixel decides the row. Blends of the two match neither test
            // and are skipped, and rows without text add nothing.
            if (pixel == kRed) break;
            if (Rgb(pixel) == 0x0000FFu && Alpha(pixel) > 0) {
                ++rowsWithOutlineFirst;
                break;
            }
        }
    }
    EXPECT_GT(rowsWithOutlineFirst, 10);
}

// Nothing of italic, underlined or outlined text is cut by an image sized
// from its measured box (truncated to whole pixels, grown by the outline, the
// text half an outline in): it holds as much ink as the same drawing on a
// canvas with 64 pixels of room all around.
TEST_F(GdiplusPortTest, ItalicUnderlinedAndOutlinedTextFitsItsMeasuredBox)
{
    struct Case {
        const wchar_t* text;
        bool italic, underline;
        float outline;
    };
    // The first two cases go through DrawString and the last two through a path, since an outline
    // of 0 draws no stroke.
    for (const Case& c : {Case{L"Sunny Day fff", true, false, 0.0f}, Case{L"jeff Wf", true, true, 0.0f},
                          Case{L"Sunny Day gjpqy", false, true, 6.0f}, Case{L"Wf jeff", true, true, 6.0f}}) {
        SCOPED_TRACE(testing::Message()
                     << "italic " << c.italic << ", underline " << c.underline << ", outline " << c.outline);
        LOGFONTW description = Description(L"Arial", 40);
        description.lfItalic = c.italic ? 1 : 0;
        description.lfUnderline = c.underline ? 1 : 0;
        const std::unique_ptr<gfx::GdiFont> gdiFont = port.CreateGdiFont(description);
        ASSERT_TRUE(gdiFont);
        const std::unique_ptr<gfx::Font> font = port.CreateFontFromGdiFont(*gdiFont);
        const std::unique_ptr<gfx::StringFormat> format = Format();
        ASSERT_TRUE(font && format);
        gfx::RectF box;
        ASSERT_EQ(
            port.CreateMeasuringGraphics()->MeasureString(c.text, -1, font.get(), {}, format.get(), &box),
            gfx::Ok);
        // Half of the stroke lies outside the glyphs on each side: an outline of 6 needs 3 more at
        // either edge, 6 in each direction.
        box.width += c.outline;
        box.height += c.outline;
        // Draws the same text with the given margin and returns the sum of all alpha values, so
        // even a clipped faint edge pixel changes the result.
        auto ink = [&](int room) {
            const std::unique_ptr<gfx::Image> image = port.CreateImage(
                static_cast<int>(box.width) + 2 * room, static_cast<int>(box.height) + 2 * room);
            gfx::Graphics& canvas = image->Canvas();
            EXPECT_EQ(canvas.Clear(kTransparent), gfx::Ok);
            PrepareForText(canvas);
            // The margin moves the text by whole pixels, to an offset of 67 instead of 3 for an
            // outline of 6. Its position within a pixel stays the same, and so does the
            // antialiasing, which is what allows an exact comparison.
            const gfx::RectF at{box.x + room + c.outline / 2, box.y + room + c.outline / 2, box.width,
                                box.height};
            if (c.outline > 0) {
                const std::unique_ptr<gfx::Path> path = port.CreatePath(gfx::FillMode::Alternate);
                EXPECT_EQ(path->AddString(c.text, -1, *font, at, *format), gfx::Ok);
                EXPECT_EQ(canvas.DrawPath(gfx::Pen{kBlue, c.outline, gfx::LineJoin::Round}, *path->Clone()),
                          gfx::Ok);
                EXPECT_EQ(canvas.FillPath(gfx::SolidBrush{kRed}, *path), gfx::Ok);
            } else {
                EXPECT_EQ(canvas.DrawString(c.text, -1, font.get(), at, format.get(), gfx::SolidBrush{kRed}),
                          gfx::Ok);
            }
            std::uint64_t sum = 0;
            for (std::uint32_t pixel : Read(*image)) sum += Alpha(pixel);
            return sum;
        };
        const std::uint64_t all = ink(64);
        // Without this, two empty drawings would count as equal.
        EXPECT_GT(all, 0u);
        EXPECT_EQ(ink(0), all);
    }
}

// Ink of one character in a 64 x 64 image.
struct Glyph {
    Pixels pixels;
    // Number of pixels with any alpha, not the sum of alpha used for the measured boxes.
    int ink = 0;
};

class CjkFaceTest : public GdiplusPortTest {
protected:
    Glyph Render(const wchar_t* text)
    {
        // Opaque black on a transparent image: the colour channels are 0 either way, so only alpha
        // tells glyph from background.
        Glyph glyph{DrawText(L"宋体", text, 0xFF000000, 64, 64)};
        glyph.ink = CountIf(glyph.pixels, Inked);
        return glyph;
    }
};

TEST_F(CjkFaceTest, WideDescriptionKeepsTheFaceName)
{
    const std::unique_ptr<gfx::GdiFont> gdiFont = port.CreateGdiFont(Description(L"宋体", 40));
    ASSERT_TRUE(gdiFont);
    LOGFONTW description = {};
    // Starts from a zeroed structure, so the name and height checked below can only come from the
    // port.
    ASSERT_TRUE(gdiFont->Describe(&description));
    EXPECT_STREQ(description.lfFaceName, L"宋体");
    EXPECT_EQ(description.lfHeight, 40);
    EXPECT_TRUE(port.CreateFontFromGdiFont(*gdiFont));
}

TEST_F(CjkFaceTest, AnsiDescriptionLosesTheFaceOutsideAChineseCodePage)
{
    // Why the port reads the GDI font back in its wide form.
    const LOGFONTW description = Description(L"宋体", 40);
    const HFONT handle = CreateFontIndirectW(&description);
    ASSERT_NE(handle, nullptr);
    LOGFONTA ansi = {};
    const int read = GetObjectA(handle, sizeof(ansi), &ansi);
    // Deleted before the assertions, since a failing one returns at once and would leave the font
    // handle behind.
    DeleteObject(handle);
    ASSERT_EQ(read, static_cast<int>(sizeof(ansi)));
    const std::string face = ansi.lfFaceName;
    // In code page 936 each of the two characters takes two bytes; elsewhere the test expects one
    // question mark for each.
    if (GetACP() == 936) {
        EXPECT_EQ(face, "\xCB\xCE\xCC\xE5") << "宋体 in GBK";
    } else {
        EXPECT_EQ(face, "??");
    }
}

TEST_F(CjkFaceTest, ChineseGlyphsAreDrawnWhateverTheAnsiCodePage)
{
    // Real glyphs differ from each other; missing ones all draw as the same box.
    const Glyph zhong = Render(L"中");
    const Glyph guo = Render(L"国");
    const Glyph missing = Render(L"\xE000");  // private use: no glyph in any face
    // An empty or failed drawing has no ink and stops here, before the comparisons could pass on
    // it.
    ASSERT_GT(zhong.ink, 20) << "ANSI code page " << GetACP();
    ASSERT_GT(guo.ink, 20);
    // Compares whole images and not ink counts, because different characters can happen to cover
    // the same number of pixels.
    EXPECT_NE(zhong.pixels, guo.pixels) << "two different characters look alike: boxes?";
    EXPECT_NE(zhong.pixels, missing.pixels);
    EXPECT_NE(guo.pixels, missing.pixels);
}

}  // namespace
