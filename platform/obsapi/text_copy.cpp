/*
 * Copies at most `count` units, then a terminator: `dest` needs count + 1 units.
 */
#include "host/obsapi.h"

WCHAR* scpy_n(WCHAR* dest, const WCHAR* src, size_t count)
{
    if (dest == nullptr) return nullptr;
    size_t i = 0;
    if (src != nullptr) {
        for (; i < count && src[i] != 0; ++i) dest[i] = src[i];
    }
    dest[i] = 0;
    return dest;
}
