/*
 * Checks a software renderer by drawing small textures into a small frame and reading the pixels
 * back. Colours are written as 0xAARRGGBB numbers, which Bytes turns into the B, G, R, A memory
 * order that textures take. The first tests cover creating and updating textures; the next cover
 * blending, tinting, scaling and clipping in DrawSprite. The last ones cover foreign textures,
 * frame resizing and the global GS pointer. ClearFrame comes before the draws whose result depends
 * on what lies beneath.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/obsapi/software_graphics.h"

namespace {

// B G R A bytes of 0xAARRGGBB pixels.
std::vector<BYTE> Bytes(std::initializer_list<DWORD> pixels)
{
    std::vector<BYTE> bytes;
    for (DWORD p : pixels) {
        // The low byte goes first: 0x80FF0000 becomes 00, 00, FF, 80.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(p >> shift));
    }
    return bytes;
}

// Allows a difference of one in each channel, since blending may round either way. Channels are
// compared apart, because a step of one in red is 0x10000 in the whole number.
void ExpectPixelNear(DWORD actual, DWORD expected)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        EXPECT_NEAR(a, e, 1) << std::hex << "pixel 0x" << actual << " expected 0x" << expected
                             << " channel shift " << std::dec << shift;
    }
}

// Each test gets its own renderer with a 4 by 4 frame, so sprite and texture counts start at zero.
class SoftwareGraphicsTest : public ::testing::Test {
protected:
    SoftwareGraphics gs{4, 4};

    std::unique_ptr<Texture> Make(UINT w, UINT h, std::initializer_list<DWORD> pixels)
    {
        const auto bytes = Bytes(pixels);
        // The caller owns the returned texture. The pixel bytes die when this function returns,
        // which works because CreateTexture copies them.
        return std::unique_ptr<Texture>(gs.CreateTexture(w, h, GS_BGRA, bytes.data(), false, false));
    }
};

TEST_F(SoftwareGraphicsTest, CreateTextureCopiesThePixels)
{
    auto bytes = Bytes({0x80FF0000, 0xFF00FF00, 0x000000FF, 0x12345678, 0xFFFFFFFF, 0x01020304});
    // LiveCount is shared by all software textures, so it is compared with its value before the
    // test.
    const long before = SoftwareTexture::LiveCount();
    std::unique_ptr<Texture> texture(gs.CreateTexture(3, 2, GS_BGRA, bytes.data(), false, false));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(SoftwareTexture::LiveCount(), before + 1);
    EXPECT_EQ(gs.CreatedTextures(), 1u);
    // Overwrites the source, so the pixel checks below would fail if the texture still pointed at
    // it.
    std::memset(bytes.data(), 0xEE, bytes.size());  // the caller's memory goes away
    EXPECT_EQ(texture->Width(), 3u);
    EXPECT_EQ(texture->Height(), 2u);
    const auto* soft = static_cast<SoftwareTexture*>(texture.get());
    EXPECT_EQ(soft->Pixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(soft->Pixel(2, 0), 0x000000FFu);
    EXPECT_EQ(soft->Pixel(0, 1), 0x12345678u);  // top row first
    EXPECT_EQ(soft->Pixel(2, 1), 0x01020304u);
    EXPECT_EQ(TexturePixels(texture.get())[0], 0x00);  // B of 0x80FF0000
    EXPECT_EQ(TexturePixels(texture.get())[2], 0xFF);  // R
    EXPECT_EQ(TexturePixels(texture.get())[3], 0x80);  // A
    texture.reset();
    EXPECT_EQ(SoftwareTexture::LiveCount(), before);

    // Null pixel data is allowed and gives a texture of transparent black.
    std::unique_ptr<Texture> blank(gs.CreateTexture(2, 2, GS_BGRA, nullptr, false, false));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(static_cast<SoftwareTexture*>(blank.get())->Pixel(1, 1), 0u);
}

TEST_F(SoftwareGraphicsTest, CreateTextureRefusesUnknownFormatsAndSizes)
{
    const auto bytes = Bytes({1, 2, 3, 4});
    struct Case {
        UINT w, h;
        int format;
    };
    // The first three cases have a good size and a bad format, the others a good format and a bad
    // size. GS_IMAGEFORMAT_BGRA is refused here although SetImage requires it: the two calls use
    // separate sets of codes. Oversized cases must be refused before any pixel is read, as the
    // buffer holds just four.
    const Case refused[] = {{2, 2, 0},
                            {2, 2, 5},
                            {2, 2, GS_IMAGEFORMAT_BGRA},
                            {0, 2, GS_BGRA},
                            {2, 0, GS_BGRA},
                            {SoftwareTexture::MaxSide + 1, 1, GS_BGRA},
                            {1, 0xFFFFFFFFu, GS_BGRA}};
    for (const auto& c : refused) {
        EXPECT_EQ(gs.CreateTexture(c.w, c.h, c.format, bytes.data(), false, false), nullptr)
            << c.w << "x" << c.h << " format " << c.format;
    }
    // Refused requests leave the count of created textures alone.
    EXPECT_EQ(gs.CreatedTextures(), 0u);
}

TEST_F(SoftwareGraphicsTest, SetImageCopiesRowsByPitchAndIgnoresBadArguments)
{
    auto texture = Make(2, 2, {0, 0, 0, 0});
    auto* soft = static_cast<SoftwareTexture*>(texture.get());
    // Rows 12 bytes apart: 8 bytes of pixels, then 4 bytes of padding.
    std::vector<BYTE> padded =
        Bytes({0xFF000001, 0xFF000002, 0xDEADBEEF, 0xFF000003, 0xFF000004, 0xDEADBEEF});
    // With a pitch of 12 the second row starts at byte 12, the fourth value in the list, so the
    // 0xDEADBEEF padding must not show up in the texture.
    texture->SetImage(padded.data(), GS_IMAGEFORMAT_BGRA, 12);
    std::memset(padded.data(), 0, padded.size());
    EXPECT_EQ(soft->Pixel(0, 0), 0xFF000001u);
    EXPECT_EQ(soft->Pixel(1, 0), 0xFF000002u);
    EXPECT_EQ(soft->Pixel(0, 1), 0xFF000003u);
    EXPECT_EQ(soft->Pixel(1, 1), 0xFF000004u);
    EXPECT_EQ(soft->ImageUpdates(), 1u);

    // The value 9 differs from the stored pixels, so a wrongly accepted call would change the
    // texture as well as the update count.
    const auto other = Bytes({9, 9, 9, 9});
    texture->SetImage(other.data(), GS_BGRA, 8);              // wrong code
    texture->SetImage(other.data(), GS_IMAGEFORMAT_BGRA, 4);  // pitch shorter than a row
    texture->SetImage(nullptr, GS_IMAGEFORMAT_BGRA, 8);
    EXPECT_EQ(soft->Pixel(0, 0), 0xFF000001u);
    EXPECT_EQ(soft->ImageUpdates(), 1u);
}

// Colours are stored unmultiplied, so the result is divided by its own alpha. For half over half,
// the source weighs 128 and the frame 128 * 127 / 255, about 64, which gives alpha 192. Red is
// then 255 * 128 / 192 = 170 (AA) and blue 255 * 64 / 192 = 85 (55).
TEST_F(SoftwareGraphicsTest, StraightAlphaSourceOver)
{
    struct Case {
        DWORD source, frame, expected;
    };
    const Case cases[] = {
        {0x80FF0000, 0xFF0000FF, 0xFF80007F},  // half red over opaque blue
        {0x80FF0000, 0xFFFFFFFF, 0xFFFF7F7F},  // half red over white
        {0x80FF0000, 0x00000000, 0x80FF0000},  // over nothing: the source itself
        {0x80FF0000, 0x800000FF, 0xC0AA0055},  // half over half: a = 192, colours by weight
        {0x00FF0000, 0xFF123456, 0xFF123456},  // transparent leaves the frame
        {0xFF00FF00, 0x80123456, 0xFF00FF00},  // opaque replaces
    };
    for (const auto& c : cases) {
        // One texel stretched over the whole frame must give the same result in all 16 pixels.
        auto texture = Make(1, 1, {c.source});
        gs.ClearFrame(c.frame);
        gs.DrawSprite(texture.get(), 0xFFFFFFFF, 0, 0, 4, 4);
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x) ExpectPixelNear(gs.FramePixel(x, y), c.expected);
        }
    }
}

TEST_F(SoftwareGraphicsTest, ColourTintsEachChannel)
{
    auto texture = Make(1, 1, {0xFFFFFFFF});
    gs.ClearFrame(0xFF000000);
    // The tint multiplies the white texel, alpha included. At alpha 0x80 over black, FF becomes 80
    // and 80 becomes 40, while the frame stays opaque.
    gs.DrawSprite(texture.get(), 0x80FF8000, 0, 0, 1, 1);
    ExpectPixelNear(gs.FramePixel(0, 0), 0xFF804000);  // half of (FF, 80, 00) over black
    EXPECT_EQ(gs.LastSprite().color, 0x80FF8000u);
    EXPECT_EQ(gs.LastSprite().texture, texture.get());
}

TEST_F(SoftwareGraphicsTest, ScalesATwoByTwoTextureOntoFourByFour)
{
    auto texture = Make(2, 2, {0xFF110000, 0xFF220000, 0xFF330000, 0xFF440000});
    gs.ClearFrame(0);
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, 0, 0, 4, 4);
    // Each texel fills a block of 2 by 2 pixels with no mixing at the borders, so the values are
    // compared exactly.
    const DWORD expected[4][4] = {{0xFF110000, 0xFF110000, 0xFF220000, 0xFF220000},
                                  {0xFF110000, 0xFF110000, 0xFF220000, 0xFF220000},
                                  {0xFF330000, 0xFF330000, 0xFF440000, 0xFF440000},
                                  {0xFF330000, 0xFF330000, 0xFF440000, 0xFF440000}};
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) EXPECT_EQ(gs.FramePixel(x, y), expected[y][x]) << x << "," << y;
    }
    // Into the middle, mirrored left to right: only the centre changes.
    gs.ClearFrame(0xFF000000);
    // The left edge, 3, lies right of the right edge, 1, which flips the image: pixel column 1
    // shows texel column 1 and pixel column 2 shows texel column 0. Rows keep their order.
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, 3, 1, 1, 3);
    EXPECT_EQ(gs.FramePixel(1, 1), 0xFF220000u);
    EXPECT_EQ(gs.FramePixel(2, 1), 0xFF110000u);
    EXPECT_EQ(gs.FramePixel(1, 2), 0xFF440000u);
    EXPECT_EQ(gs.FramePixel(2, 2), 0xFF330000u);
    // Walks the four border lines at once to show that nothing was drawn outside the 2 by 2
    // centre.
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(gs.FramePixel(i, 0), 0xFF000000u);
        EXPECT_EQ(gs.FramePixel(i, 3), 0xFF000000u);
        EXPECT_EQ(gs.FramePixel(0, i), 0xFF000000u);
        EXPECT_EQ(gs.FramePixel(3, i), 0xFF000000u);
    }
}

TEST_F(SoftwareGraphicsTest, ClipsToTheFrame)
{
    auto texture = Make(2, 2, {0xFF110000, 0xFF220000, 0xFF330000, 0xFF440000});
    gs.ClearFrame(0xFF000000);
    // The sprite spans -2 to 2, so each texel covers two pixels. Columns and rows 0 and 1 fall in
    // its second half, which is the 0x44 texel.
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, -2, -2, 2, 2);  // only the bottom-right texel shows
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            EXPECT_EQ(gs.FramePixel(x, y), x < 2 && y < 2 ? 0xFF440000u : 0xFF000000u) << x << "," << y;
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    gs.ClearFrame(0xFF000000);
    // Lies wholly outside the frame. This and the next five calls must cope with extreme or
    // unusable arguments without touching memory outside the frame.
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, 10, 10, 20, 20);
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, -1e30f, -1e30f, 1e30f, 1e30f);  // covers all, one texel
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, nan, 0, 4, 4);
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, 0, 0, inf, 4);
    gs.DrawSprite(texture.get(), 0xFFFFFFFF, 1, 1, 1, 3);  // no width
    gs.DrawSprite(nullptr, 0xFFFFFFFF, 0, 0, 4, 4);
    // The count rises for calls that draw nothing too, including the null texture: one sprite
    // above and six here.
    EXPECT_EQ(gs.DrawnSprites(), 7u);
    // The huge sprite leaves one colour everywhere. Had a later call spread the whole texture over
    // the frame, opposite corners would show different texels.
    EXPECT_EQ(gs.FramePixel(0, 0), gs.FramePixel(3, 3));
}

TEST_F(SoftwareGraphicsTest, OtherTexturesAreCountedButNotDrawn)
{
    // A Texture that is not a SoftwareTexture has no pixels the renderer can read. It must be
    // recognised as such before any cast, and TexturePixels answers null for it.
    struct ForeignTexture : Texture {
        void SetImage(const void*, int, UINT) override {}
        UINT Width() const override { return 1; }
        UINT Height() const override { return 1; }
    } foreign;
    gs.ClearFrame(0xFF000000);
    gs.DrawSprite(&foreign, 0xFFFFFFFF, 0, 0, 4, 4);
    EXPECT_EQ(gs.DrawnSprites(), 1u);
    EXPECT_EQ(gs.FramePixel(0, 0), 0xFF000000u);
    EXPECT_EQ(TexturePixels(&foreign), nullptr);
}

TEST(SoftwareGraphicsFrame, ResizeInstallAndBounds)
{
    // Built without a size, the renderer has no frame until ResizeFrame succeeds.
    SoftwareGraphics gs;
    EXPECT_EQ(gs.FramePixels(), nullptr);
    gs.ClearFrame(0xFFFFFFFF);  // no frame: nothing to clear
    EXPECT_TRUE(gs.ResizeFrame(3, 2));
    EXPECT_EQ(gs.FramePixel(2, 1), 0u);  // a new frame is transparent black
    gs.ClearFrame(0x11223344);
    // The first byte in memory is blue, the lowest byte of 0x11223344.
    EXPECT_EQ(gs.FramePixels()[0], 0x44);
    EXPECT_EQ(gs.FramePixel(2, 1), 0x11223344u);
    // With a width of 3 the last column is 2; reading beyond it yields 0 instead of the cleared
    // colour.
    EXPECT_EQ(gs.FramePixel(3, 1), 0u);  // outside
    // A refused size leaves the existing frame in place, so the width is still 3.
    EXPECT_FALSE(gs.ResizeFrame(SoftwareTexture::MaxSide + 1, 1));
    EXPECT_EQ(gs.FrameWidth(), 3u);
    // InstallGraphics returns the renderer it replaces. The old one must be put back before the
    // test ends, or GS would keep pointing at a local object that no longer exists.
    GraphicsSystem* before = InstallGraphics(&gs);
    EXPECT_EQ(GS, &gs);
    EXPECT_EQ(InstallGraphics(before), &gs);
    EXPECT_EQ(GS, before);
}

}  // namespace
