#include "gfx/gdiplus/ink_room.h"

#include <algorithm>
#include <cmath>

namespace gfx::gdiplus {
namespace {

// Room beyond a logical edge at `logical` for ink that reaches `ink` (both
// measured outwards): to the first whole pixel past both, and one more.
float RoomPixels(double ink, double logical)
{
    return static_cast<float>(std::ceil(std::max(ink, logical)) + 1.0 - logical);
}

// A side grown by room, made even when it is whole: the texture's sides are
// even, and one as large as the box is cleared to the background whole
// rather than cleared and then filled within the box.
float EvenWhenWhole(float side, bool grown)
{
    if (grown && side == std::floor(side) && std::fmod(side, 2.0f) != 0.0f) return side + 1.0f;
    return side;
}

bool InkBounds(const WCHAR* text, int length, Gdiplus::GpFont* font, const Gdiplus::RectF& layout,
               Gdiplus::GpStringFormat* format, Gdiplus::RectF* bounds)
{
    Gdiplus::GpFontFamily* family = nullptr;
    if (flat::GdipGetFamily(font, &family) != Gdiplus::Ok || family == nullptr) return false;
    const GpFontFamilyOwner familyOwner(family);
    Gdiplus::REAL size = 0.0f;
    INT style = 0;
    if (flat::GdipGetFontSize(font, &size) != Gdiplus::Ok ||
        flat::GdipGetFontStyle(font, &style) != Gdiplus::Ok)
        return false;
    Gdiplus::GpPath* made = nullptr;
    if (flat::GdipCreatePath(Gdiplus::FillModeAlternate, &made) != Gdiplus::Ok || made == nullptr)
        return false;
    const GpPathOwner path(made);
    if (flat::GdipAddPathString(path.get(), text, length, family, style, size, &layout, format) !=
        Gdiplus::Ok)
        return false;
    return flat::GdipGetPathWorldBounds(path.get(), bounds, nullptr, nullptr) == Gdiplus::Ok;
}

}  // namespace

InkRoom RoomForInk(const WCHAR* text, int length, Gdiplus::GpFont* font, const Gdiplus::RectF& layout,
                   Gdiplus::GpStringFormat* format, const Gdiplus::RectF& logical)
{
    InkRoom room;
    Gdiplus::RectF ink;
    if (font == nullptr || logical.Width <= 0 || logical.Height <= 0 ||
        !InkBounds(text, length, font, layout, format, &ink) || ink.Width <= 0 || ink.Height <= 0)
        return room;
    // Drawn text (GDI's glyph images) may reach a pixel beyond the outlines'
    // bounds: room also for ink within a pixel of the box's left or top.
    if (ink.X - 1.0 < logical.X) room.left = RoomPixels(1.0 - ink.X, -logical.X);
    if (ink.Y - 1.0 < logical.Y) room.top = RoomPixels(1.0 - ink.Y, -logical.Y);
    const double inkRight = static_cast<double>(ink.X) + ink.Width;
    const double logicalRight = static_cast<double>(logical.X) + logical.Width;
    const double inkBottom = static_cast<double>(ink.Y) + ink.Height;
    const double logicalBottom = static_cast<double>(logical.Y) + logical.Height;
    // To the right and below: ink in the pixel that truncating the box to
    // whole pixels leaves out.
    if (std::ceil(inkRight + 1.0) > std::floor(logicalRight))
        room.right = RoomPixels(inkRight + 1.0, logicalRight);
    if (std::ceil(inkBottom + 1.0) > std::floor(logicalBottom))
        room.bottom = RoomPixels(inkBottom + 1.0, logicalBottom);
    return room;
}

Gdiplus::RectF WithRoom(const Gdiplus::RectF& box, const InkRoom& room, const Gdiplus::RectF& layout)
{
    Gdiplus::RectF grown = box;
    grown.Width = EvenWhenWhole(grown.Width + room.left + room.right, room.left + room.right > 0);
    grown.Height = EvenWhenWhole(grown.Height + room.top + room.bottom, room.top + room.bottom > 0);
    if (layout.Width > 0) grown.Width = std::min(grown.Width, layout.Width);
    if (layout.Height > 0) grown.Height = std::min(grown.Height, layout.Height);
    return grown;
}

Gdiplus::RectF InnerRect(Gdiplus::GpGraphics* graphics, const WCHAR* text, int length, Gdiplus::GpFont* font,
                         const Gdiplus::RectF& layout, Gdiplus::GpStringFormat* format)
{
    DcOwner dc;
    GpGraphicsOwner own;
    if (graphics == nullptr) {
        dc.reset(CreateCompatibleDC(nullptr));
        Gdiplus::GpGraphics* made = nullptr;
        if (!dc || flat::GdipCreateFromHDC(dc.get(), &made) != Gdiplus::Ok || made == nullptr) return layout;
        own.reset(made);
        graphics = made;
    }
    Gdiplus::RectF logical;
    if (font == nullptr || flat::GdipMeasureString(graphics, text, length, font, &layout, format, &logical,
                                                   nullptr, nullptr) != Gdiplus::Ok)
        return layout;
    const InkRoom room = RoomForInk(text, length, font, layout, format, logical);
    if (room.None()) return layout;
    Gdiplus::RectF inner = layout;
    inner.X += room.left;
    inner.Y += room.top;
    if (layout.Width > 0) inner.Width = std::max(layout.Width - room.left - room.right, 1.0f / 64.0f);
    if (layout.Height > 0) inner.Height = std::max(layout.Height - room.top - room.bottom, 1.0f / 64.0f);
    return inner;
}

}  // namespace gfx::gdiplus
