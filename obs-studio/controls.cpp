#include "obs-studio/host_api.h"
#include "obs-studio/controls.h"

#include <obs-frontend-api.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <utility>

#include "obs-studio/hotkeys.h"
#include "obs-studio/room_control.h"
#include "obs-studio/song_dock.h"
#include "obs-studio/vendor_requests.h"

namespace mirovan_obs {
namespace {

struct Controls {
    std::shared_ptr<RoomControl> control;
    QPointer<SongDock> dock;
    int dockWatcher = 0;
    bool frontend = false;
};

// OBS's UI thread only (module load and unload, the frontend's events).
Controls& Current()
{
    static Controls controls;
    return controls;
}

// OBS's main window closes: obs-websocket and the docks go with it.
void OnFrontendEvent(obs_frontend_event event, void*)
{
    if (event != OBS_FRONTEND_EVENT_EXIT) return;
    StopVendorRequests();
    Controls& c = Current();
    if (c.control && c.dockWatcher != 0) c.control->Unwatch(c.dockWatcher);
    c.dockWatcher = 0;
}

void AddDock(Controls& c)
{
    auto* window = static_cast<QMainWindow*>(obs_frontend_get_main_window());
    if (window == nullptr) return;
    std::weak_ptr<RoomControl> weak = c.control;
    auto* dock = new SongDock(
        window,
        [weak](controls::Verb verb, std::int64_t id, std::function<void(controls::Result)> done) {
            const auto control = weak.lock();
            if (!control) return;
            control->ActLater(verb, id, [verb, done = std::move(done)](controls::Result result) {
                LogRefused("dock", verb, result);
                if (done) done(result);
            });
        },
        [](const char* key) { return QString::fromUtf8(obs_module_text(key)); });
    obs_frontend_add_dock(dock);
    c.dock = dock;
    const auto feed = dock->Feeder();
    feed(c.control->State());
    c.dockWatcher = c.control->Watch(feed);
}

}  // namespace

void StartControls(std::shared_ptr<RoomControl> control)
{
    Controls& c = Current();
    c.control = std::move(control);
    RegisterVendorRequests(c.control);
    // Hotkeys and the dock belong to OBS's application; headless libobs
    // has neither.
    c.frontend = QCoreApplication::instance() != nullptr && obs_frontend_get_main_window() != nullptr;
    if (!c.frontend) return;
    RegisterHotkeys(c.control);
    AddDock(c);
    obs_frontend_add_event_callback(OnFrontendEvent, nullptr);
}

void StopControls()
{
    Controls& c = Current();
    StopVendorRequests();
    if (c.frontend) {
        obs_frontend_remove_event_callback(OnFrontendEvent, nullptr);
        UnregisterHotkeys();
    }
    if (c.control && c.dockWatcher != 0) c.control->Unwatch(c.dockWatcher);
    c.dockWatcher = 0;
    c.control.reset();
    c.frontend = false;
}

}  // namespace mirovan_obs
