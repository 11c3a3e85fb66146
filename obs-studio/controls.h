// The streamer's controls in OBS: the dock, the hotkeys and obs-websocket's
// vendor requests, each over the module's one RoomControl. Started once
// every module has loaded (obs-websocket among them), stopped before the
// host thread.
#pragma once

#include <memory>

namespace mirovan_obs {

class RoomControl;

void StartControls(std::shared_ptr<RoomControl> control);
void StopControls();

}  // namespace mirovan_obs
