// Message boxes on OBS's main window, when the module runs inside the OBS
// application (not in a headless libobs).
#pragma once

#include <string>

namespace mirovan_obs {

// Shows the text in a message box on OBS's main window, later, on the Qt
// thread, without waiting for it to be closed; nothing without the frontend,
// and nothing once OBS has begun to exit.
void ShowOnMainWindow(const std::string& text);

// From obs_module_load to obs_module_unload: the boxes still open when OBS
// begins to exit are destroyed then, before OBS takes its windows and
// sources down, so that none is painted or closed during the shut-down.
void WatchFrontendExit();
void StopWatchingFrontendExit();

}  // namespace mirovan_obs
