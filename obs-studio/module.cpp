// The libobs module: starts the plug-in on its host thread and registers its
// source class as an OBS source type; stops it again on unload.
#include "obs-studio/host_api.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/runtime_host.h"
#include "obs-studio/component_check.h"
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
#include "platform/obsapi/utf8_text.h"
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

// The start-up's messages as one box. With the component's folder or a file
// of it missing, the plug-in's first message names what it lacks where it
// should be, and the line every source shows says the same in place of the
// hint to enter a room.
void ReportStartup(const std::filesystem::path& dataFolder, const std::vector<std::string>& messages)
{
    const std::vector<std::filesystem::path> missing = mirovan_obs::MissingComponentParts(dataFolder);
    std::string text;
    if (!missing.empty()) {
        std::string names;
        for (const std::filesystem::path& part : missing)
            names += (names.empty() ? "" : "\n") + part.string();
        const bool folderMissing =
            missing.size() == 1 && missing.front() == mirovan_obs::ComponentFolder(dataFolder);
        const char* label =
            obs_module_text(folderMissing ? "MirovanMusic.missing_folder" : "MirovanMusic.missing_file");
        text = (messages.empty() ? std::string() : messages.front() + "\n\n") + label + "\n" + names;
        const std::string line =
            std::string(obs_module_text("MirovanMusic.line_missing")) + " " + missing.front().string();
        if (const auto wide = obsapi::FromUtf8(line)) {
            STATE_LOCK();
            CurrentText = wide->c_str();
            TextChanged = true;
            ++TextVersion;
        }
        blog(LOG_ERROR, "[mirovan-music] the line says: %s", line.c_str());
    } else {
        for (const std::string& message : messages) text += (text.empty() ? "" : "\n\n") + message;
    }
    if (!text.empty()) mirovan_obs::PresentMessage(text);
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
        mirovan_obs::HoldMessageBoxes();
        const bool started = host->Start(std::filesystem::path(folder), kStartTimeout);
        if (!started)
            blog(LOG_ERROR, "[mirovan-music] the plug-in did not start (LoadPlugin returned false)");
        ReportStartup(std::filesystem::path(folder), mirovan_obs::ReleaseMessageBoxes());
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
        room.Close();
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
