// The text of a WM_COPYDATA notification: how many of its bytes it takes, and
// their conversion from the ANSI code page in pieces that MultiByteToWideChar
// (whose counts are int) can take.
#pragma once

#include <windows.h>

#include <climits>
#include <cstddef>

namespace payload {

// The number of bytes of text at `bytes`: up to the first NUL, never beyond
// `cbData`. Any cbData, 0xFFFFFFFF included; a null `bytes` or a cbData of 0
// is an empty text.
std::size_t TextLength(const void* bytes, DWORD cbData);

// The most bytes that one MultiByteToWideChar call converts.
inline constexpr std::size_t kMaxConversionBytes = INT_MAX;

// The length of the next piece to convert of a text of `length` bytes: all of
// it when it fits `limit`, else the longest start of at most `limit` bytes
// that ends just after an ASCII byte (below 0x80). No ANSI code page uses
// such a byte as the first byte of a longer character (lead bytes are 0x81 or
// more; in UTF-8 every byte of a longer sequence is 0x80 or more), so a
// character ends with it and the piece splits none. With no ASCII byte within
// `limit`, the piece is `limit` bytes long.
std::size_t ConversionPieceLength(const char* bytes, std::size_t length, std::size_t limit);

// Converts `length` bytes from the ANSI code page (MultiByteToWideChar with
// CP_ACP and no flags, piece by piece) into `out`, which has room for
// `capacity` units, or only counts the UTF-16 units when `out` is null.
// Returns the number of units made (or counted).
std::size_t ConvertFromAnsi(const char* bytes, std::size_t length, WCHAR* out, std::size_t capacity,
                            std::size_t pieceLimit = kMaxConversionBytes);

}  // namespace payload
