// The scene file's text form (described in xconfig.h). Internal to the library.
#pragma once

#include <string>
#include <string_view>

#include "host/obsapi.h"

namespace obsapi {

// Deepest nesting of elements a file may have.
inline constexpr size_t MaxSceneDepth = 512;

// How the file's lines are written, as the file read had them.
struct SceneTextForm {
    bool byteOrderMark = false;
    bool crlf = false;
    // The last line ends with a line end.
    bool finalLineEnd = true;
};

std::string WriteSceneText(const XElement* root, SceneTextForm form = {});
// Adds the text's items to `root`, and says in `form` (when given) how its
// lines were written. Empty on success, else "line N: what".
std::string ReadSceneText(std::string_view text, XElement* root, SceneTextForm* form = nullptr);

}  // namespace obsapi
