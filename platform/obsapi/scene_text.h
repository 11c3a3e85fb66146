// The scene file's text form (described in xconfig.h). Internal to the library.
#pragma once

#include <string>
#include <string_view>

#include "host/obsapi.h"

namespace obsapi {

// Deepest nesting of elements a file may have.
inline constexpr size_t MaxSceneDepth = 512;

std::string WriteSceneText(const XElement* root);
// Adds the text's items to `root`. Empty on success, else "line N: what".
std::string ReadSceneText(std::string_view text, XElement* root);

}  // namespace obsapi
