#include "gfx/cairo/ink_room.h"

#include <algorithm>
#include <cmath>

#include "gfx/cairo/layout_cache.h"
#include "gfx/cairo/text_layout.h"

namespace gfx::cairo {
namespace {

// Room beyond a logical edge at `logical` for ink that reaches `ink` (both
// Pango units, measured outwards from the text's origin): the edge moves to
// the first whole pixel past both, and one more, so that a texture whose
// side is the box's truncated to whole pixels, grown by an outline around
// the ink, still holds all of it.
float RoomPixels(long long ink, long long logical)
{
    const double edge = std::ceil(static_cast<double>(std::max(ink, logical)) / PANGO_SCALE) + 1.0;
    return static_cast<float>(edge - static_cast<double>(logical) / PANGO_SCALE);
}

// Cairo places glyph images at whole pixels: drawn ink may reach half a
// pixel past the outlines' extents.
constexpr long long kPlacement = PANGO_SCALE / 2;

// Whether ink reaching `ink` touches a pixel past the whole pixels of an edge
// at `logical` (Pango units, outwards from the origin).
bool BeyondWholePixels(long long ink, long long logical)
{
    return std::ceil(static_cast<double>(ink + kPlacement) / PANGO_SCALE) >
           std::floor(static_cast<double>(logical) / PANGO_SCALE);
}

// A side grown by room, made even when it is whole: the texture's sides are
// even, and one as large as the box is cleared to the background whole
// rather than cleared and then filled within the box.
float EvenWhenWhole(float side, bool grown)
{
    if (grown && side == std::floor(side) && std::fmod(side, 2.0f) != 0.0f) {
        return side + 1.0f;
    }
    return side;
}

}  // namespace

InkRoom RoomForInk(PangoLayout* layout)
{
    InkRoom room;
    if (pango_layout_get_character_count(layout) == 0) {
        return room;
    }
    PangoRectangle ink{};
    PangoRectangle logical{};
    pango_layout_get_extents(layout, &ink, &logical);
    if (ink.width <= 0 || ink.height <= 0) {
        return room;
    }
    // Outwards from the origin: left and top negated.
    const long long inkLeft = -static_cast<long long>(ink.x);
    const long long logicalLeft = -static_cast<long long>(logical.x);
    const long long inkTop = -static_cast<long long>(ink.y);
    const long long logicalTop = -static_cast<long long>(logical.y);
    const long long inkRight = static_cast<long long>(ink.x) + ink.width;
    const long long logicalRight = static_cast<long long>(logical.x) + logical.width;
    const long long inkBottom = static_cast<long long>(ink.y) + ink.height;
    const long long logicalBottom = static_cast<long long>(logical.y) + logical.height;
    // Ink beyond the box's left or top; to the right and below, ink in the
    // pixel that truncating the box to whole pixels leaves out.
    if (inkLeft > logicalLeft) {
        room.left = RoomPixels(inkLeft, logicalLeft);
    }
    if (inkTop > logicalTop) {
        room.top = RoomPixels(inkTop, logicalTop);
    }
    if (BeyondWholePixels(inkRight, logicalRight)) {
        room.right = RoomPixels(inkRight + kPlacement, logicalRight);
    }
    if (BeyondWholePixels(inkBottom, logicalBottom)) {
        room.bottom = RoomPixels(inkBottom + kPlacement, logicalBottom);
    }
    return room;
}

RectF MeasuredBoxWithRoom(PangoLayout* layout, const RectF& rect)
{
    RectF box = MeasuredBox(layout, rect);
    if (box.width <= 0 && box.height <= 0) {
        return box;  // no text
    }
    const InkRoom room = RoomForInk(layout);
    box.width = EvenWhenWhole(box.width + room.left + room.right, room.left + room.right > 0);
    box.height = EvenWhenWhole(box.height + room.top + room.bottom, room.top + room.bottom > 0);
    if (rect.width > 0) {
        box.width = std::min(box.width, rect.width);
    }
    if (rect.height > 0) {
        box.height = std::min(box.height, rect.height);
    }
    return box;
}

Status LayOutWithRoom(const WCHAR* text, int length, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, std::shared_ptr<const VisibleLayout>* layout, RectF* inner)
{
    *inner = rect;
    if (const Status status = LayOutTextKept(text, length, font, rect, format, layout); status != Ok) {
        return status;
    }
    const InkRoom room = RoomForInk((*layout)->layout.get());
    if (room.None()) {
        return Ok;
    }
    inner->x += room.left;
    inner->y += room.top;
    if (rect.width > 0) {
        inner->width = std::max(rect.width - room.left - room.right, 1.0f / 64.0f);
    }
    if (rect.height > 0) {
        inner->height = std::max(rect.height - room.top - room.bottom, 1.0f / 64.0f);
    }
    return LayOutTextKept(text, length, font, *inner, format, layout);
}

}  // namespace gfx::cairo
