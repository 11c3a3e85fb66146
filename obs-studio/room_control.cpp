#include "obs-studio/host_api.h"
#include "obs-studio/room_control.h"

#include <future>
#include <string>
#include <vector>

#include "bridge/runtime_host.h"
#include "obs-studio/host_library.h"
#include "obs-studio/host_thread.h"
#include "plugin/room_state_text.h"

namespace mirovan_obs {
namespace {

const char* VerbName(controls::Verb verb)
{
    switch (verb) {
        case controls::Verb::Skip:
            return "skip";
        case controls::Verb::Pause:
            return "pause";
        case controls::Verb::Resume:
            return "resume";
        case controls::Verb::Clear:
            return "clear";
        case controls::Verb::Remove:
            return "remove";
        case controls::Verb::Front:
            return "move to front";
        case controls::Verb::BlockUser:
            return "block requester";
        case controls::Verb::BlockSong:
            return "block song";
    }
    return "?";
}

// On the host thread: the command and the component's answer.
controls::Result Send(controls::Verb verb, std::int64_t id)
{
    const std::u16string command = controls::CommandFor(verb, id);
    HRESULT status = S_OK;
    const UINT code = SendCommand(String(command.c_str()), &status);
    return controls::ResultOf(static_cast<std::int32_t>(code), SUCCEEDED(status));
}

}  // namespace

void LogRefused(const char* origin, controls::Verb verb, controls::Result result)
{
    if (result == controls::Result::Done) return;
    blog(LOG_INFO, "[mirovan-music] %s: %s not done (%s)", origin, VerbName(verb),
         controls::ResultName(result));
}

RoomControl::RoomControl(HostThread& host) : host(host), latest(std::make_shared<RoomSnapshot>()) {}

void RoomControl::Start()
{
    {
        std::lock_guard lock(mutex);
        running = true;
    }
    RoomStates.SetListener([this](const RoomStateTexts::Text& text, std::uint64_t version) {
        Receive(Utf8(text.c_str()), version);
    });
    Post([] { SendCommand(String(controls::kWatchCommand)); });
}

void RoomControl::Stop()
{
    RoomStates.SetListener(nullptr);
    std::lock_guard lock(mutex);
    running = false;
    watchers.clear();
}

RoomControl::Snapshot RoomControl::State() const
{
    std::lock_guard lock(mutex);
    return latest;
}

void RoomControl::Receive(const std::string& json, std::uint64_t version)
{
    std::string why;
    std::optional<RoomSnapshot> parsed = ParseRoomState(json, &why);
    std::vector<std::shared_ptr<Watcher>> told;
    Snapshot snapshot;
    {
        std::lock_guard lock(mutex);
        if (!running) return;
        if (!parsed) {
            // One line for the first and then every hundredth: a component
            // that sends nonsense does not fill the log.
            if (rejected++ % 100 == 0)
                blog(LOG_WARNING, "[mirovan-music] a room state from the component was ignored: %s",
                     why.c_str());
            return;
        }
        parsed->version = version;
        latest = snapshot = std::make_shared<const RoomSnapshot>(std::move(*parsed));
        for (const auto& [id, watcher] : watchers) told.push_back(watcher);
    }
    for (const auto& watcher : told) (*watcher)(snapshot);
}

int RoomControl::Watch(Watcher watcher)
{
    std::lock_guard lock(mutex);
    const int id = nextWatcher++;
    watchers.emplace(id, std::make_shared<Watcher>(std::move(watcher)));
    return id;
}

void RoomControl::Unwatch(int id)
{
    std::lock_guard lock(mutex);
    watchers.erase(id);
}

bool RoomControl::Post(std::function<void()> task)
{
    std::lock_guard lock(mutex);
    if (!running) return false;
    host.Post(std::move(task));
    return true;
}

controls::Result RoomControl::Act(controls::Verb verb, std::int64_t id, std::chrono::milliseconds timeout)
{
    if (controls::TakesId(verb) && !controls::ValidId(id)) return controls::Result::BadArguments;
    auto promise = std::make_shared<std::promise<controls::Result>>();
    std::future<controls::Result> answer = promise->get_future();
    if (!Post([promise, verb, id] { promise->set_value(Send(verb, id)); })) return controls::Result::NoRoom;
    if (answer.wait_for(timeout) != std::future_status::ready) return controls::Result::Busy;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        // The task was dropped: the module is stopping.
        return controls::Result::NoRoom;
    }
}

void RoomControl::ActLater(controls::Verb verb, std::int64_t id, std::function<void(controls::Result)> done)
{
    if (controls::TakesId(verb) && !controls::ValidId(id)) {
        if (done) done(controls::Result::BadArguments);
        return;
    }
    if (!Post([verb, id, done] {
            const controls::Result result = Send(verb, id);
            if (done) done(result);
        })) {
        if (done) done(controls::Result::NoRoom);
    }
}

}  // namespace mirovan_obs
