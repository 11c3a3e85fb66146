// The streamer's hotkeys in OBS's Settings → Hotkeys: skip the playing song,
// pause or resume requests. Their keys are saved with the profile, where OBS
// keeps its own (the profile's [Hotkeys] section, by the hotkey's name); they
// are read from there at start and on every change of profile.
#pragma once

#include <memory>

namespace mirovan_obs {

class RoomControl;

inline constexpr const char* kSkipHotkey = "mirovan_music.skip";
inline constexpr const char* kPauseHotkey = "mirovan_music.pause_resume";

// Registers the hotkeys; they act through `control`.
void RegisterHotkeys(std::shared_ptr<RoomControl> control);
// Reads their keys from the current profile (when OBS's frontend is there).
void LoadHotkeys();
void UnregisterHotkeys();

}  // namespace mirovan_obs
