// Message boxes on OBS's main window, when the module runs inside the OBS
// application (not in a headless libobs).
#pragma once

#include <string>

namespace mirovan_obs {

// Shows the text in a message box on OBS's main window, later, on the Qt
// thread, without waiting for it to be closed; nothing without the frontend.
void ShowOnMainWindow(const std::string& text);

}  // namespace mirovan_obs
