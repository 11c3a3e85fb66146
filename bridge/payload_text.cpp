/*
 * Finds where a payload's text ends and converts it to UTF-16. ConvertFromAnsi runs the same loop
 * for counting and for writing, so a caller can count first, allocate, and then convert with the
 * same pieces.
 */
#include "bridge/payload_text.h"

#include <algorithm>
#include <cstring>

namespace payload {

std::size_t TextLength(const void* bytes, DWORD cbData)
{
    if (bytes == nullptr || cbData == 0) return 0;
    const std::size_t limit = cbData;
    const void* nul = std::memchr(bytes, 0, limit);
    return nul != nullptr
               ? static_cast<std::size_t>(static_cast<const char*>(nul) - static_cast<const char*>(bytes))
               : limit;
}

std::size_t ConversionPieceLength(const char* bytes, std::size_t length, std::size_t limit)
{
    if (length <= limit) return length;
    // With a limit of 4, the bytes 'a' B0 A1 B0 A1 give a piece of 1, ending after the 'a'.
    for (std::size_t end = limit; end > 0; --end) {
        if (static_cast<unsigned char>(bytes[end - 1]) < 0x80) return end;
    }
    return limit;
}

std::size_t ConvertFromAnsi(const char* bytes, std::size_t length, WCHAR* out, std::size_t capacity,
                            std::size_t pieceLimit)
{
    // A limit of 0 would yield empty pieces and an endless loop; a larger one would not fit the
    // int casts below.
    if (pieceLimit == 0 || pieceLimit > kMaxConversionBytes) pieceLimit = kMaxConversionBytes;
    std::size_t units = 0;
    while (length > 0) {
        const std::size_t piece = ConversionPieceLength(bytes, length, pieceLimit);
        int made = 0;
        if (out == nullptr) {
            made = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(piece), nullptr, 0);
        } else {
            // A piece of n bytes makes at most n units in every ANSI code page.
            const std::size_t room = std::min(capacity - units, piece);
            // Given an output size of 0, MultiByteToWideChar only counts, and units would grow
            // with nothing written.
            if (room == 0) break;
            made = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(piece), out + units,
                                       static_cast<int>(room));
        }
        if (made > 0) units += static_cast<std::size_t>(made);
        bytes += piece;
        length -= piece;
    }
    return units;
}

}  // namespace payload
