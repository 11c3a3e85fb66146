/*
 * Turns a path into a checked scene in three steps, file, then parsed tree, then layout, each with
 * its own error text, and writes the tree back. The layout points into the tree, so the XConfig
 * must outlive it and stay unmodified where those elements are.
 */
#include "hostapp/scene_file.h"

#include <system_error>

#include "hostapp/utf_text.h"

bool OpenSceneFile(const std::filesystem::path& file, XConfig* config, SceneLayout* layout,
                   std::string* error)
{
    std::error_code ec;
    // The error_code form doesn't throw; a path that can't be examined counts as no scene file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        *error = "no scene file " + PathText(file);
        return false;
    }
    if (!config->Open(AsWide(PathWide(file)))) {
        // The parser's message names the file and the line.
        *error = "can't read the scene: " + Utf16ToUtf8(FromWide(config->GetError()));
        return false;
    }
    std::string problem;
    if (!ReadSceneLayout(config->GetRootElement(), layout, &problem)) {
        *error = "the scene file " + PathText(file) + " is not a usable scene: " + problem;
        return false;
    }
    return true;
}

bool SaveSceneFile(const std::filesystem::path& file, XConfig* config, std::string* error)
{
    if (config->Save(AsWide(PathWide(file)))) return true;
    *error = "the scene file was not saved: " + Utf16ToUtf8(FromWide(config->GetError()));
    return false;
}

std::string SourceNames(const SceneLayout& layout)
{
    std::string names;
    for (const SceneSource& s : layout.sources) {
        // Two sources give "a", "b" with the quotes; a scene without sources gives the bare word
        // none.
        if (!names.empty()) names += ", ";
        names += "\"" + Utf16ToUtf8(s.name) + "\"";
    }
    return names.empty() ? "none" : names;
}
