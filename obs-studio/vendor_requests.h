// obs-websocket's vendor "mirovan-music": requests a control deck or a bot
// sends with CallVendorRequest, and the event "StateChanged" on every new
// room state. Registered after every module has loaded
// (obs_module_post_load), through the proc handler obs-websocket offers.
//
//   GetState                         → {"ok": true, "state": {…}}
//   Skip, Pause, Resume              → {"ok": true}
//   Remove, MoveToFront {"id": N}    → {"ok": true}
//   Block {"id": N, "what": "requester" | "song"}
//
// A request that is not done answers {"ok": false, "error": <name>,
// "message": <text>}: NoRoom, UnknownRequest, NothingPlaying, BadArguments,
// NotSupported, Busy, Failed.
#pragma once

#include <memory>

namespace mirovan_obs {

class RoomControl;

inline constexpr const char* kVendorName = "mirovan-music";
inline constexpr const char* kStateChangedEvent = "StateChanged";

// False when obs-websocket is not there (or refused the vendor).
bool RegisterVendorRequests(std::shared_ptr<RoomControl> control);
// No more events; requests answer NoRoom from now on.
void StopVendorRequests();

}  // namespace mirovan_obs
