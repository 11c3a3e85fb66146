/*
 * Checks a parsed scene tree and copies it into a SceneLayout: the frame size first, then the
 * backdrop colours, then each source in file order. The first bad value stops the reading with a
 * message naming the key or source, and the layout may then be half filled, so callers must drop
 * it. Each SceneSource keeps a pointer to its element in the tree, which therefore has to outlive
 * the layout.
 */
#include "hostapp/scene_layout.h"

#include <cmath>
#include <set>

#include "hostapp/utf_text.h"
#include "platform/obsapi/xconfig.h"

namespace {

std::string KeyText(const WCHAR* key)
{
    return Utf16ToUtf8(FromWide(key));
}

// A key that is there but reads as no number (its getter answers with
// whatever default it is given).
bool NotANumber(XElement* element, const WCHAR* key)
{
    // Asks twice with different defaults: "abc" answers 1 and then 2, so it is no number, while
    // "5" answers 5 both times. A missing key would also answer with both defaults, hence the
    // HasKey test first.
    return XElementAccess::HasKey(element, key) &&
           element->GetFloat(key, 1.0f) != element->GetFloat(key, 2.0f);
}

bool ReadSide(XElement* scene, const WCHAR* key, UINT fallback, UINT* side, std::string* error)
{
    if (NotANumber(scene, key)) {
        *error = "scene " + KeyText(key) + " \"" + Utf16ToUtf8(FromWide(scene->GetString(key))) +
                 "\" is not a number";
        return false;
    }
    const int value = scene->GetInt(key, static_cast<int>(fallback));
    // Compared as signed numbers, so -5 is refused as it stands instead of wrapping to a huge
    // UINT.
    if (value < 1 || value > static_cast<int>(MaxFrameSide)) {
        *error = "scene " + KeyText(key) + " " + std::to_string(value) + " is not from 1 to " +
                 std::to_string(MaxFrameSide);
        return false;
    }
    *side = static_cast<UINT>(value);
    return true;
}

bool ReadCoordinate(XElement* source, const WCHAR* key, bool nonNegative, float* value, std::string* error,
                    const std::u16string& name)
{
    *value = source->GetFloat(key, 0.0f);
    // Infinity gives the same answer to both defaults, so it needs the isfinite test. Positions
    // may be negative, which lets a box begin left of or above the frame; sizes may not.
    if (NotANumber(source, key) || !std::isfinite(*value) || (nonNegative && *value < 0.0f)) {
        *error = "source \"" + Utf16ToUtf8(name) + "\" has a bad " + KeyText(key);
        return false;
    }
    return true;
}

}  // namespace

bool ReadSceneLayout(XElement* root, SceneLayout* layout, std::string* error)
{
    *layout = SceneLayout();
    XElement* scene = root->GetElement(TEXT("scene"));
    if (scene == nullptr) {
        *error = "the file has no \"scene\" element";
        return false;
    }
    // The defaults set by the reset above serve as fallbacks, passed by value, so the same field
    // can be the target.
    if (!ReadSide(scene, TEXT("width"), layout->width, &layout->width, error) ||
        !ReadSide(scene, TEXT("height"), layout->height, &layout->height, error)) {
        return false;
    }
    for (const WCHAR* key : {TEXT("backdropTop"), TEXT("backdropBottom")}) {
        if (NotANumber(scene, key)) {
            *error = "scene " + KeyText(key) + " \"" + Utf16ToUtf8(FromWide(scene->GetString(key))) +
                     "\" is not a number";
            return false;
        }
    }
    // Read as a signed int and cast bit for bit: -15132371 becomes 0xFF19192D. Opaque colours are
    // therefore negative numbers in the file.
    layout->backdropTop =
        static_cast<DWORD>(scene->GetInt(TEXT("backdropTop"), static_cast<int>(0xFF000000u)));
    // Without its own key the bottom takes the top's colour, which makes the backdrop plain.
    layout->backdropBottom =
        static_cast<DWORD>(scene->GetInt(TEXT("backdropBottom"), static_cast<int>(layout->backdropTop)));

    XElement* sources = scene->GetElement(TEXT("sources"));
    // A scene with no "sources" element is valid and simply empty.
    if (sources == nullptr) return true;
    std::set<std::u16string> names;
    for (size_t i = 0, n = XElementAccess::ChildCount(sources); i < n; ++i) {
        XElement* element = XElementAccess::Child(sources, i);
        SceneSource s;
        s.element = element;
        s.name = FromWide(element->GetName());
        s.className = FromWide(element->GetString(TEXT("class"), TEXT("")));
        if (s.className.empty()) {
            *error = "source \"" + Utf16ToUtf8(s.name) + "\" has no class";
            return false;
        }
        // insert reports false for a name already in the set. Names must be unique because
        // FindSceneSource returns the first match.
        if (!names.insert(s.name).second) {
            *error = "two sources are named \"" + Utf16ToUtf8(s.name) + "\"";
            return false;
        }
        if (!ReadCoordinate(element, TEXT("x"), false, &s.pos.x, error, s.name) ||
            !ReadCoordinate(element, TEXT("y"), false, &s.pos.y, error, s.name) ||
            !ReadCoordinate(element, TEXT("cx"), true, &s.size.x, error, s.name) ||
            !ReadCoordinate(element, TEXT("cy"), true, &s.size.y, error, s.name)) {
            return false;
        }
        layout->sources.push_back(std::move(s));
    }
    return true;
}

const SceneSource* FindSceneSource(const SceneLayout& layout, const std::u16string& name)
{
    for (const SceneSource& s : layout.sources) {
        if (s.name == name) return &s;
    }
    return nullptr;
}
