// The port's UTF-16 text as the UTF-8 that Pango lays out.
#pragma once

#include <windows.h>

#include <string>

namespace gfx::cairo {

// The units of `text` up to `length` (-1: up to the NUL) or an earlier NUL, as
// UTF-8; an unpaired surrogate becomes U+FFFD. Without `keepTrailingSpaces`,
// the spaces that end each line are left out. Throws std::bad_alloc.
std::string TextToUtf8(const WCHAR* text, int length, bool keepTrailingSpaces);

// A face name field (LF_FACESIZE units, NUL-terminated or full) as UTF-8.
std::string FaceNameToUtf8(const WCHAR (&face)[LF_FACESIZE]);

}  // namespace gfx::cairo
