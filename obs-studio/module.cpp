// The libobs module: starts the plug-in on its host thread and registers its
// source class as an OBS source type; stops it again on unload.
#include "obs-studio/host_api.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "obs-studio/host_library.h"
#if defined(MIROVAN_OBS_FRONTEND)
#include "obs-studio/controls.h"
#include "obs-studio/frontend_dialog.h"
#endif
#include "obs-studio/host_thread.h"
#include "obs-studio/room_control.h"
#include "obs-studio/obs_graphics.h"
#include "obs-studio/obs_handles.h"
#include "obs-studio/room_activity.h"
#include "obs-studio/song_source.h"
#include "bridge/runtime_host.h"
#include "plugin/plugin_state.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("mirovan-music", "en-US")

namespace {

using namespace std::chrono_literals;

// Start-up runs the managed runtime's first command; shut-down waits for the
// component to stop.
constexpr auto kStartTimeout = 30s;
constexpr auto kStopTimeout = 10s;

mirovan_obs::ObsGraphics graphics;
// The host thread; left alive when it could not be joined (see Stop).
mirovan_obs::HostThread* host = nullptr;
// The streamer's controls over the room; lives as long as the host thread.
std::shared_ptr<mirovan_obs::RoomControl> control;
// The sources on air, for the room the component serves for all of them.
mirovan_obs::SharedRoomActivity room;

// OBS quits while the component's form is open on the host thread: the form
// is closed as if the user cancelled it ("quit" from beside the host thread,
// which the component answers by closing its form), so that the host thread
// ends at once instead of waiting for the user.
void CloseOpenForm(mirovan_obs::HostThread& thread)
{
    bool open = false;
    {
        STATE_LOCK();
        open = ConfigurationOpen;
    }
    if (!open) return;
    blog(LOG_INFO,
         "[mirovan-music] OBS quits with the component's form open: the form is closed as cancelled");
    thread.RunBeside([] { SendCommand(String(TEXT("quit"))); });
}

}  // namespace

MODULE_EXPORT const char* obs_module_name(void)
{
    return "MirovanMusic";
}

MODULE_EXPORT const char* obs_module_description(void)
{
    return obs_module_text("MirovanMusic.description");
}

bool obs_module_load(void)
{
    try {
        const char* folder = obs_get_module_data_path(obs_current_module());
        if (folder == nullptr) {
            blog(LOG_ERROR, "[mirovan-music] the module has no data folder");
            return false;
        }
        GS = &graphics;
#if defined(MIROVAN_OBS_FRONTEND)
        mirovan_obs::WatchFrontendExit();
        mirovan_obs::SetMessagePresenter(mirovan_obs::ShowOnMainWindow);
#endif
        host = new mirovan_obs::HostThread;
        const bool started = host->Start(std::filesystem::path(folder), kStartTimeout);
        if (!started)
            blog(LOG_ERROR, "[mirovan-music] the plug-in did not start (LoadPlugin returned false)");
        control = std::make_shared<mirovan_obs::RoomControl>(*host);
        control->Start();
        if (const auto sourceClass = mirovan_obs::RegisteredSourceClass()) {
            mirovan_obs::RegisterSongSource(*sourceClass, *host, room);
        }
        return true;
    } catch (...) {
        blog(LOG_ERROR, "[mirovan-music] loading failed");
        return false;
    }
}

void obs_module_post_load(void)
{
    try {
#if defined(MIROVAN_OBS_FRONTEND)
        if (control) mirovan_obs::StartControls(control);
#endif
    } catch (...) {
        blog(LOG_ERROR, "[mirovan-music] the controls could not start");
    }
}

void obs_module_unload(void)
{
    try {
#if defined(MIROVAN_OBS_FRONTEND)
        mirovan_obs::StopControls();
#endif
        if (control) control->Stop();
        if (host != nullptr) CloseOpenForm(*host);
        if (host == nullptr || host->Stop(kStopTimeout)) {
            delete host;
            control.reset();
        } else {
            // A host thread left running may still be inside the control.
            new std::shared_ptr<mirovan_obs::RoomControl>(std::move(control));
        }
        host = nullptr;
        mirovan_obs::ForgetRegisteredSourceClass();
        mirovan_obs::SetMessagePresenter(nullptr);
#if defined(MIROVAN_OBS_FRONTEND)
        mirovan_obs::StopWatchingFrontendExit();
#endif
    } catch (...) {
    }
}
