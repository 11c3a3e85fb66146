#include "obs-studio/component_check.h"

namespace mirovan_obs {

std::filesystem::path ComponentFolder(const std::filesystem::path& dataFolder)
{
    return dataFolder / "plugins" / "MirovanMusic";
}

std::vector<std::filesystem::path> MissingComponentParts(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path folder = ComponentFolder(dataFolder);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {folder};
    std::vector<std::filesystem::path> missing;
    for (const char* file : kComponentFiles) {
        const std::filesystem::path path = folder / file;
        if (!std::filesystem::is_regular_file(path, error)) missing.push_back(path);
    }
    return missing;
}

}  // namespace mirovan_obs
