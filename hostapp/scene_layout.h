// What the host reads from a scene file: the output frame and the sources,
// each a child of "scene/sources" named after the source:
//
//     scene {
//         width : 1280             frame size in pixels (default 1280 x 720)
//         height : 720
//         backdropTop : -15132371  the frame's backdrop, a vertical gradient
//         backdropBottom : -14606047  (0xAARRGGBB; default opaque black)
//         sources {
//             "点歌台" {
//                 class : "MirovanTV点歌插件"
//                 x : 40.0             box position and size in frame pixels;
//                 y : 600.0            a size of 0 or none takes the source's
//                 cx : 640.0           base size
//                 cy : 64.0
//                 data { ... }         the source's settings
//             }
//         }
//     }
//
// Sources are drawn in file order, the first at the bottom.
#pragma once

#include <string>
#include <vector>

#include "host/obsapi.h"

struct SceneSource {
    std::u16string name;
    std::u16string className;
    XElement* element = nullptr;  // the source's own element, in the scene tree
    Vect2 pos;
    Vect2 size;  // 0 by 0: the source's base size
};

struct SceneLayout {
    UINT width = 1280;
    UINT height = 720;
    DWORD backdropTop = 0xFF000000;
    DWORD backdropBottom = 0xFF000000;
    std::vector<SceneSource> sources;
};

inline constexpr UINT MaxFrameSide = 8192;

// False, and `error` says what is wrong, for a tree that is not a scene: no
// "scene" element, a frame size out of range, a source without a class, two
// sources of one name.
bool ReadSceneLayout(XElement* root, SceneLayout* layout, std::string* error);

// The source of that name, or null.
const SceneSource* FindSceneSource(const SceneLayout& layout, const std::u16string& name);
