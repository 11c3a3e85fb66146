// A private copy of the module's data folder for one test: the locale files,
// the component and its JSON library, the song catalogue, and a chat replay
// written by the test.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace obs_test {

class PluginFolder {
public:
    // Each room's chat replay: one JSON object a line.
    explicit PluginFolder(const std::vector<std::pair<std::string, std::string>>& replays);
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    std::filesystem::path Root() const { return root; }
    std::filesystem::path Data() const { return root / "data"; }
    std::string Library() const;

private:
    std::filesystem::path root;
};

}  // namespace obs_test
