#include "obs-studio/host_api.h"
#include "obs-studio/song_source.h"

#include <obs.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "bridge/runtime_host.h"
#include "obs-studio/properties.h"
#include "obs-studio/room_activity.h"
#include "obs-studio/settings_bridge.h"
#include "obs-studio/settings_rules.h"
#include "obs-studio/size_rules.h"
#include "platform/obsapi/xconfig.h"
#include "plugin/plugin_state.h"
#include "settings/configuration.h"
#include "settings/settings_keys.h"
#include "settings/settings_message.h"
#include "source/mirovan_music_image.h"

namespace mirovan_obs {
namespace {

struct SourceType {
    SourceClass sourceClass;
    std::string displayName;  // UTF-8
    HostThread* host = nullptr;
    SharedRoomActivity* room = nullptr;
};

// The plug-in deletes its sources through the ImageSource's virtual
// destructor, as the classic host does. Shared: a host-thread task that is
// talking to the component keeps the source alive until it is done.
struct ImageSourceDeleter {
    void operator()(ImageSource* image) const { delete image; }
};
using ImageSourcePtr = std::shared_ptr<ImageSource>;

// The room the element names, as the component compares it: trimmed.
String RoomOf(XElement* data)
{
    const WCHAR* text = data->GetString(TEXT("room_id"), TEXT(""));
    const WideView view(text != nullptr ? text : TEXT(""));
    std::size_t begin = 0, end = view.size();
    while (begin < end && (view[begin] == u' ' || view[begin] == u'\t')) ++begin;
    while (end > begin && (view[end - 1] == u' ' || view[end - 1] == u'\t')) --end;
    return String(WideString(view.substr(begin, end - begin)).c_str());
}

// On the host thread: a settings message and "start". The component keeps a
// room it already serves and takes the new settings; the sources re-read
// theirs, as after any settings message.
void StartRoom(const String& message)
{
    SendCommand(message);
    {
        STATE_LOCK();
        SettingsChanged = true;
        TextChanged = true;
        ++TextVersion;
        ++SettingsVersion;
    }
    SendCommand(String(TEXT("start")));
}

class SongSource : public std::enable_shared_from_this<SongSource> {
public:
    SongSource(obs_source_t* source, const SourceType& type)
        : source(source), type(type), host(*type.host), room(*type.room)
    {
    }

    bool Create(obs_data_t* settings);
    void Destroy();
    void Update(obs_data_t* settings);
    void Tick();
    void Render();
    void Save(obs_data_t* settings);
    void Activate();
    void Deactivate();
    void Configure();

    std::uint32_t Width() const { return width.load(std::memory_order_relaxed); }
    std::uint32_t Height() const { return height.load(std::memory_order_relaxed); }

private:
    // The ImageSource for a host-thread task; empty once destroyed.
    ImageSourcePtr Image();
    // Under the state lock.
    void MeasureIfUnsized();
    void TakeBaseSize();
    // What the component does after a change of the sources on air; called
    // under the room's lock, so it only posts. `message`: this source's
    // settings message, for a Renew or a Restart.
    void ApplyRoomChange(obs_rules::RoomChange change, const String& message);
    SharedRoomActivity::Key Key() const { return reinterpret_cast<SharedRoomActivity::Key>(this); }

    obs_source_t* const source;  // not owned: OBS's, valid until Destroy
    const SourceType& type;
    // The module's, which outlive every source's use of them (the room is
    // closed before the host thread goes); OBS may free the type while it
    // still destroys the sources it let go last, in its shutdown.
    HostThread& host;
    SharedRoomActivity& room;
    std::unique_ptr<XElement> root;  // the scene element: "data", cx, cy
    XElement* data = nullptr;
    // Guards the pointer only, never a call: host-thread tasks take their own
    // reference under it and then talk to the component without it (that
    // may take as long as the component likes), so Destroy never waits for
    // them. OBS's graphics thread uses the pointer without: OBS never ticks
    // or renders a source it destroys.
    std::mutex imageMutex;
    ImageSourcePtr image;
    bool measurePending = false;  // graphics thread only
    // The settings message and room last sent for this source (OBS's
    // update, on the graphics thread).
    String sentMessage;
    String sentRoom;
    // The form was accepted: the next update goes to a room on air even when
    // the settings message is the same (the form may have saved the
    // component's own settings, which the room reads when it starts).
    std::atomic<bool> formAccepted{false};
    // The size follows the line (OBS's update, read on the graphics thread).
    std::atomic<bool> followLine{true};
    std::atomic<std::uint32_t> width{0};
    std::atomic<std::uint32_t> height{0};
};

// What OBS keeps as the source's data.
struct SourceHandle {
    std::shared_ptr<SongSource> song;
};

SongSource& SongOf(void* data)
{
    return *static_cast<SourceHandle*>(data)->song;
}

bool SongSource::Create(obs_data_t* settings)
{
    root.reset(XElementAccess::NewRoot());
    data = root->CreateElement(TEXT("data"));
    // A source from a collection saved before the size could follow the line
    // keeps its fixed box; the choice is stored with the source from now on.
    if (!obs_data_has_user_value(settings, obs_rules::kFollowLineKey)) {
        const bool stored = obs_data_has_user_value(settings, Utf8(settings::kBaseSizeCX.name).c_str());
        obs_data_set_bool(settings, obs_rules::kFollowLineKey, obs_rules::FollowsLineWithoutSetting(stored));
    }
    followLine.store(obs_data_get_bool(settings, obs_rules::kFollowLineKey), std::memory_order_relaxed);
    SyncFontObject(settings);
    STATE_LOCK();
    CopyToElement(settings, data);
    image = ImageSourcePtr(type.sourceClass.create(data), ImageSourceDeleter{});
    if (!image) return false;
    MeasureIfUnsized();
    TakeBaseSize();
    sentMessage = FormatSettingsMessage(data);
    sentRoom = RoomOf(data);
    return true;
}

// A source without a stored base size gets the size of its line, as the
// configuration would measure it, so that it shows undistorted at once.
// While another source's form is open the measurement would land in that
// source's element: it waits for the next tick then.
void SongSource::MeasureIfUnsized()
{
    if (XElementAccess::HasKey(data, settings::kBaseSizeCX.name) &&
        XElementAccess::HasKey(data, settings::kBaseSizeCY.name)) {
        measurePending = false;
        return;
    }
    image->LoadSettings();
    if (ConfigurationOpen || SettingsElement != data) {
        measurePending = true;
        return;
    }
    MeasureBaseSize();
    image->LoadSettings();
    measurePending = false;
}

// The size OBS sees: the texture last uploaded while the size follows the
// line, the base size in the fixed box (and before the first render).
void SongSource::TakeBaseSize()
{
    const Vect2 base = image->GetBaseSize();
    MirovanMusicImage::TextureSize texture;
    if (const auto* song = dynamic_cast<const MirovanMusicImage*>(image.get()))
        texture = song->GetTextureSize();
    const obs_rules::PixelSize size = obs_rules::SourceSize(followLine.load(std::memory_order_relaxed),
                                                            texture.width, texture.height, base.x, base.y);
    width.store(size.width, std::memory_order_relaxed);
    height.store(size.height, std::memory_order_relaxed);
}

// The last reference may be a host-thread task's: the source then goes
// when that task is done, on the host thread.
void SongSource::Destroy()
{
    // Removed while on air: it leaves the air now.
    room.Deactivate(Key(), [&](obs_rules::RoomChange change) { ApplyRoomChange(change, String()); });
    ImageSourcePtr released;
    {
        std::lock_guard lock(imageMutex);
        released = std::move(image);
    }
}

ImageSourcePtr SongSource::Image()
{
    std::lock_guard lock(imageMutex);
    return image;
}

void SongSource::Update(obs_data_t* settings)
{
    if (!image) return;
    followLine.store(obs_data_get_bool(settings, obs_rules::kFollowLineKey), std::memory_order_relaxed);
    SyncFontObject(settings);
    String message;
    String named;  // the room
    {
        STATE_LOCK();
        CopyToElement(settings, data);
        image->LoadSettings();
        if (measurePending) MeasureIfUnsized();
        message = FormatSettingsMessage(data);
        named = RoomOf(data);
    }
    // The new settings show at once, not only with the next line: rendered on
    // the render worker, uploaded by a later tick.
    if (auto* song = dynamic_cast<MirovanMusicImage*>(image.get())) song->RequestRender();
    TakeBaseSize();
    // The component hears of them on the host thread, as of any settings;
    // while the source is on air the room takes them at once.
    const bool changed = message != sentMessage || formAccepted.exchange(false);
    const bool roomChanged = named != sentRoom;
    sentMessage = message;
    sentRoom = named;
    room.SettingsChanged(Key(), roomChanged, [&](obs_rules::RoomChange change) {
        if (change == obs_rules::RoomChange::None || !changed) {
            host.Post([message] { SendCommand(message); });
        } else {
            ApplyRoomChange(change, message);
        }
    });
}

void SongSource::Tick()
{
    if (!image) return;
    if (measurePending) {
        STATE_LOCK();
        MeasureIfUnsized();
    }
    // Hands changes to the render worker and uploads what it finished; it
    // never renders here, nor waits.
    image->ApplyPendingChanges();
    TakeBaseSize();
}

void SongSource::Render()
{
    if (!image) return;
    // OBS scales the scene item: the source draws at its base size, which
    // puts the texture at its own pixel size (inside the reported size while
    // it follows the line).
    image->Draw(Vect2{0.0f, 0.0f}, image->GetBaseSize());
}

void SongSource::Save(obs_data_t* settings)
{
    STATE_LOCK();
    CopyToObsData(data, settings);
}

void SongSource::Activate()
{
    room.Activate(Key(), [&](obs_rules::RoomChange change) { ApplyRoomChange(change, String()); });
}

void SongSource::Deactivate()
{
    room.Deactivate(Key(), [&](obs_rules::RoomChange change) { ApplyRoomChange(change, String()); });
}

void SongSource::ApplyRoomChange(obs_rules::RoomChange change, const String& message)
{
    using obs_rules::RoomChange;
    const char* name = obs_source_get_name(source);
    switch (change) {
        case RoomChange::None:
            return;
        case RoomChange::Start:
            blog(LOG_INFO,
                 "[mirovan-music] '%s' is on air, the first song-request source: song requests start", name);
            // Its own settings, whichever source loaded its settings last.
            host.Post([self = shared_from_this()] {
                String own;
                {
                    STATE_LOCK();
                    own = FormatSettingsMessage(self->data);
                }
                StartRoom(own);
            });
            return;
        case RoomChange::Stop:
            blog(LOG_INFO,
                 "[mirovan-music] '%s' left the air, the last song-request source: song requests stop", name);
            host.Post([] { SendCommand(String(TEXT("stop"))); });
            return;
        case RoomChange::Restart:
            blog(LOG_INFO, "[mirovan-music] '%s' names another room while on air: song requests start again",
                 name);
            host.Post([message] {
                SendCommand(String(TEXT("stop")));
                StartRoom(message);
            });
            return;
        case RoomChange::Renew:
            blog(LOG_DEBUG, "[mirovan-music] '%s' has new settings while on air: the room takes them", name);
            host.Post([message] { StartRoom(message); });
            return;
    }
}

// The component's form runs on the host thread and may stay open as long as
// the user likes; OBS goes on meanwhile. What the form set goes back into
// OBS's settings, so that the dialog and the saved scene hold it.
void SongSource::Configure()
{
    if (type.sourceClass.configure == nullptr) return;
    // A weak reference: the form may outlast the source, and OBS itself.
    OBSWeakSourceAutoRelease weak(obs_source_get_weak_source(source));
    auto shared = std::make_shared<OBSWeakSourceAutoRelease>(std::move(weak));
    type.host->Post([self = shared_from_this(), shared] {
        const bool accepted = self->type.sourceClass.configure(self->root.get());
        // Letting a weak reference go needs nothing of OBS: it may have ended.
        if (!accepted || self->type.host->Stopping()) return;
        const OBSSourceAutoRelease strong(obs_weak_source_get_source(*shared));
        if (strong.Get() == nullptr) return;
        const OBSDataAutoRelease changed(obs_data_create());
        {
            STATE_LOCK();
            CopyToObsData(self->data, changed);
        }
        self->formAccepted.store(true);
        obs_source_update(strong, changed);
    });
}

// ---------------------------------------------------------------------------
// The callbacks: each a trampoline into the source, nothing thrown past it.

template <typename Body>
void Guarded(const char* what, Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        blog(LOG_ERROR, "[mirovan-music] %s failed", what);
    }
}

const char* GetName(void* typeData)
{
    return static_cast<SourceType*>(typeData)->displayName.c_str();
}

void Destroy(void* data)
{
    auto* handle = static_cast<SourceHandle*>(data);
    Guarded("destroy", [&] { handle->song->Destroy(); });
    delete handle;
}

void* Create(obs_data_t* settings, obs_source_t* source)
{
    auto* type = static_cast<SourceType*>(obs_source_get_type_data(source));
    SourceHandle* handle = nullptr;
    try {
        handle = new SourceHandle{std::make_shared<SongSource>(source, *type)};
        if (handle->song->Create(settings)) return handle;
        blog(LOG_ERROR, "[mirovan-music] the plug-in made no source for '%s'", obs_source_get_name(source));
    } catch (...) {
        blog(LOG_ERROR, "[mirovan-music] creating '%s' failed", obs_source_get_name(source));
    }
    if (handle != nullptr) Destroy(handle);
    return nullptr;
}

void Update(void* data, obs_data_t* settings)
{
    Guarded("update", [&] { SongOf(data).Update(settings); });
}

void Tick(void* data, float)
{
    Guarded("video_tick", [&] { SongOf(data).Tick(); });
}

void Render(void* data, gs_effect_t*)
{
    Guarded("video_render", [&] { SongOf(data).Render(); });
}

std::uint32_t Width(void* data)
{
    return SongOf(data).Width();
}

std::uint32_t Height(void* data)
{
    return SongOf(data).Height();
}

void Activate(void* data)
{
    Guarded("activate", [&] { SongOf(data).Activate(); });
}

void Deactivate(void* data)
{
    Guarded("deactivate", [&] { SongOf(data).Deactivate(); });
}

void Save(void* data, obs_data_t* settings)
{
    Guarded("save", [&] { SongOf(data).Save(settings); });
}

void GetDefaults(obs_data_t* settings)
{
    Guarded("get_defaults", [&] { SetObsDefaults(settings); });
}

bool OpenForm(obs_properties_t*, obs_property_t*, void* data)
{
    Guarded("the form", [&] { SongOf(data).Configure(); });
    return false;
}

obs_properties_t* GetProperties(void* data)
{
    obs_properties_t* properties = nullptr;
    Guarded("get_properties",
            [&] { properties = MakeProperties(data != nullptr ? OpenForm : nullptr, data); });
    return properties;
}

void FreeTypeData(void* typeData)
{
    delete static_cast<SourceType*>(typeData);
}

}  // namespace

void RegisterSongSource(const SourceClass& sourceClass, HostThread& host, SharedRoomActivity& room)
{
    auto* type = new SourceType{sourceClass, Utf8(sourceClass.displayName.c_str()), &host, &room};
    obs_source_info info = {};
    info.id = kSourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.icon_type = OBS_ICON_TYPE_TEXT;
    info.type_data = type;
    info.free_type_data = FreeTypeData;
    info.get_name = GetName;
    info.create = Create;
    info.destroy = Destroy;
    info.update = Update;
    info.video_tick = Tick;
    info.video_render = Render;
    info.get_width = Width;
    info.get_height = Height;
    info.activate = Activate;
    info.deactivate = Deactivate;
    info.save = Save;
    info.get_defaults = GetDefaults;
    info.get_properties = GetProperties;
    obs_register_source(&info);
}

}  // namespace mirovan_obs
