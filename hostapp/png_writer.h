// Writing pixels as a PNG file.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

// `pixels`: width * height pixels, bytes B G R A, straight alpha, top row
// first, rows width * 4 bytes apart. False, and `error` says why, when the
// file can't be written.
bool WritePng(const std::filesystem::path& file, UINT width, UINT height, const BYTE* pixels,
              std::string* error);
