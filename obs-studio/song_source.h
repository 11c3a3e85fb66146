// The plug-in's source class as an OBS source type. Each OBS source owns its
// configuration element (the classic host's scene element with its "data"
// child) and the plug-in's ImageSource made for it:
//
//   create              CreateSource on the element filled from OBS's settings;
//                       a base size is measured when none is stored
//   update              the element from OBS's settings, LoadSettings and a new
//                       render; the settings message goes out on the host thread
//   video_tick          ApplyPendingChanges
//   video_render        Draw at the base size
//   get_width/height    the base size
//   activate/deactivate counted for the shared room (room_activity.h): the
//                       first source on air starts it, the last one off stops it
//   the dialog's button the configuration callback on the host thread
//   save                the element's values (the form's changes) into OBS's settings
//   destroy             the ImageSource deleted; the element lives on while a
//                       task of the host thread still holds it
#pragma once

#include <string>

#include "obs-studio/host_api.h"
#include "obs-studio/host_library.h"
#include "obs-studio/host_thread.h"
#include "obs-studio/room_activity.h"

namespace mirovan_obs {

inline constexpr const char* kSourceId = "mirovan_music_source";

// Registers the source type for the plug-in's class; its tasks go to `host`,
// and its sources on air are counted in `room`; both outlive every source.
void RegisterSongSource(const SourceClass& sourceClass, HostThread& host, SharedRoomActivity& room);

}  // namespace mirovan_obs
