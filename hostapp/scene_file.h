// Opening a scene file for a command, with the errors a user can act on.
#pragma once

#include <filesystem>
#include <string>

#include "hostapp/scene_layout.h"
#include "platform/obsapi/xconfig.h"

// False, and `error` says why, when the file is missing, unreadable, not in
// the scene format, or not a scene.
bool OpenSceneFile(const std::filesystem::path& file, XConfig* config, SceneLayout* layout,
                   std::string* error);

// Saves the tree back; false and `error` when it can't be written.
bool SaveSceneFile(const std::filesystem::path& file, XConfig* config, std::string* error);

// The names of the scene's sources, quoted and separated by commas.
std::string SourceNames(const SceneLayout& layout);
