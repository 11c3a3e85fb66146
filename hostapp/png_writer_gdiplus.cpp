// PNG writing on Windows, through the GDI+ PNG encoder, which takes the
// straight-alpha pixels as they are (PixelFormat32bppARGB). GDI+ is started
// for the write; where the host has started it already, that only counts up.
#include <windows.h>

#include <gdiplus.h>

#include <memory>

#include "hostapp/png_writer.h"
#include "hostapp/utf_text.h"

namespace {

namespace flat = Gdiplus::DllExports;

// {557CF406-1A04-11D3-9A73-0000F81EF32E}: GDI+'s built-in PNG encoder.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusSession()
    {
        if (status == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    Gdiplus::Status status = Gdiplus::GenericError;

private:
    ULONG_PTR token = 0;
};

struct BitmapRelease {
    void operator()(Gdiplus::GpBitmap* bitmap) const { flat::GdipDisposeImage(bitmap); }
};
using BitmapOwner = std::unique_ptr<Gdiplus::GpBitmap, BitmapRelease>;

}  // namespace

bool WritePng(const std::filesystem::path& file, UINT width, UINT height, const BYTE* pixels,
              std::string* error)
{
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || pixels == nullptr) {
        *error = "no picture to write to " + PathText(file);
        return false;
    }
    const GdiplusSession session;
    if (session.status != Gdiplus::Ok) {
        *error = "GDI+ can't be started (status " + std::to_string(session.status) + ")";
        return false;
    }
    // The encoder only reads the pixels.
    Gdiplus::GpBitmap* created = nullptr;
    Gdiplus::GpStatus status = flat::GdipCreateBitmapFromScan0(
        static_cast<INT>(width), static_cast<INT>(height), static_cast<INT>(width * 4), PixelFormat32bppARGB,
        const_cast<BYTE*>(pixels), &created);
    if (status != Gdiplus::Ok || created == nullptr) {
        *error = "can't make a picture (GDI+ status " + std::to_string(status) + ")";
        return false;
    }
    const BitmapOwner bitmap(created);
    const std::u16string path = PathWide(file);
    status = flat::GdipSaveImageToFile(bitmap.get(), AsWide(path), &kPngEncoder, nullptr);
    if (status != Gdiplus::Ok) {
        *error = "can't write " + PathText(file) + " (GDI+ status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}
