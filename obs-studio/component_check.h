// What of the component is missing from the module's data folder, named so
// that the user can find it: the whole folder when it is not there, else the
// files it lacks. The plug-in's own start-up messages (126, 125) name the
// files as the classic host lays them out; in OBS they lie under the
// module's data folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirovan_obs {

// The folder of the component under the module's data folder, and the two
// files the plug-in checks for, in the order it checks them.
std::filesystem::path ComponentFolder(const std::filesystem::path& dataFolder);
inline constexpr const char* kComponentFiles[] = {"MirovanMusicBLL.dll", "Newtonsoft.Json.dll"};

// The missing folder alone, or the missing files; empty when all is there.
std::vector<std::filesystem::path> MissingComponentParts(const std::filesystem::path& dataFolder);

}  // namespace mirovan_obs
