#include "obs-studio/host_api.h"
#include "obs-studio/hotkeys.h"

#include <obs-frontend-api.h>
#include <util/config-file.h>
#include <obs.hpp>

#include <mutex>

#include "obs-studio/room_control.h"

namespace mirovan_obs {
namespace {

struct Hotkeys {
    std::mutex mutex;
    std::shared_ptr<RoomControl> control;
    obs_hotkey_id skip = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id pause = OBS_INVALID_HOTKEY_ID;
};

// The hotkeys' state: OBS calls them on its hotkey thread.
Hotkeys& Keys()
{
    static Hotkeys keys;
    return keys;
}

std::shared_ptr<RoomControl> Control()
{
    std::lock_guard lock(Keys().mutex);
    return Keys().control;
}

void Act(controls::Verb verb)
{
    if (const auto control = Control()) {
        control->ActLater(verb, 0, [verb](controls::Result result) { LogRefused("hotkey", verb, result); });
    }
}

void OnSkip(void*, obs_hotkey_id, obs_hotkey_t*, bool pressed)
{
    if (pressed) Act(controls::Verb::Skip);
}

// One key for both: pause when requests are taken, resume when paused.
void OnPause(void*, obs_hotkey_id, obs_hotkey_t*, bool pressed)
{
    if (!pressed) return;
    const auto control = Control();
    if (!control) return;
    Act(control->State()->paused ? controls::Verb::Resume : controls::Verb::Pause);
}

void LoadOne(config_t* profile, obs_hotkey_id id, const char* name)
{
    if (id == OBS_INVALID_HOTKEY_ID) return;
    const char* saved = config_get_string(profile, "Hotkeys", name);
    if (saved == nullptr || *saved == '\0') return;
    OBSDataAutoRelease data(obs_data_create_from_json(saved));
    if (data.Get() == nullptr) return;
    OBSDataArrayAutoRelease bindings(obs_data_get_array(data, "bindings"));
    obs_hotkey_load(id, bindings);
}

void OnFrontendEvent(obs_frontend_event event, void*)
{
    if (event == OBS_FRONTEND_EVENT_PROFILE_CHANGED || event == OBS_FRONTEND_EVENT_FINISHED_LOADING) {
        LoadHotkeys();
    }
}

}  // namespace

void RegisterHotkeys(std::shared_ptr<RoomControl> control)
{
    Hotkeys& keys = Keys();
    {
        std::lock_guard lock(keys.mutex);
        keys.control = std::move(control);
    }
    keys.skip = obs_hotkey_register_frontend(kSkipHotkey, obs_module_text("MirovanMusic.Hotkey.Skip"), OnSkip,
                                             nullptr);
    keys.pause = obs_hotkey_register_frontend(
        kPauseHotkey, obs_module_text("MirovanMusic.Hotkey.PauseResume"), OnPause, nullptr);
    obs_frontend_add_event_callback(OnFrontendEvent, nullptr);
    LoadHotkeys();
}

void LoadHotkeys()
{
    config_t* profile = obs_frontend_get_profile_config();
    if (profile == nullptr) return;
    LoadOne(profile, Keys().skip, kSkipHotkey);
    LoadOne(profile, Keys().pause, kPauseHotkey);
}

void UnregisterHotkeys()
{
    Hotkeys& keys = Keys();
    obs_frontend_remove_event_callback(OnFrontendEvent, nullptr);
    if (keys.skip != OBS_INVALID_HOTKEY_ID) obs_hotkey_unregister(keys.skip);
    if (keys.pause != OBS_INVALID_HOTKEY_ID) obs_hotkey_unregister(keys.pause);
    keys.skip = keys.pause = OBS_INVALID_HOTKEY_ID;
    std::lock_guard lock(keys.mutex);
    keys.control.reset();
}

}  // namespace mirovan_obs
