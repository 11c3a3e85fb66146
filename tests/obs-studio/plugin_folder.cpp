/*
 * Sets up a throwaway folder in the constructor and deletes it in the destructor. The two are tied
 * by root, which stays empty until the folder exists. Library() points into the build folder, as
 * no binary is copied.
 */
#include "tests/obs-studio/plugin_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>

namespace obs_test {

namespace fs = std::filesystem;

PluginFolder::PluginFolder(const std::vector<std::pair<std::string, std::string>>& replays)
{
    std::string pattern = (fs::temp_directory_path() / "mirovan-obs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    const fs::path built = MIROVAN_OBS_PLUGIN_DIR;
    fs::copy(built / "data", root / "data", fs::copy_options::recursive);
    const fs::path replayFolder = root / "data" / "plugins" / "MirovanMusic" / "replay";
    fs::create_directories(replayFolder);
    for (const auto& [room, replay] : replays)
        std::ofstream(replayFolder / (room + ".jsonl"), std::ios::binary) << replay;
}

PluginFolder::~PluginFolder()
{
    std::error_code ignored;
    // Setting the variable to any value keeps the folder for inspection. The error_code overload
    // reports a failed removal without throwing from the destructor.
    if (!root.empty() && std::getenv("MIROVAN_KEEP_TEST_FOLDER") == nullptr) fs::remove_all(root, ignored);
}

std::string PluginFolder::Library() const
{
    return (fs::path(MIROVAN_OBS_PLUGIN_DIR) / "bin" / "64bit" / "mirovan-music.so").string();
}

}  // namespace obs_test
