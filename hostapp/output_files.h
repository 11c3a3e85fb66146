// The names of the pictures a run writes.
#pragma once

#include <filesystem>
#include <string>

// frame-000001.png for the first frame.
std::filesystem::path FrameFileName(long number);

// texture-<source name>.png, with characters that file names can't hold
// (path separators, the ones Windows reserves, control characters) as "_".
std::filesystem::path TextureFileName(const std::u16string& sourceName);
