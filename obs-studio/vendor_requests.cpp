#include "obs-studio/host_api.h"
#include "obs-studio/vendor_requests.h"

#include <obs.hpp>

#include <chrono>
#include <cstring>
#include <mutex>

#include "obs-studio/room_control.h"

namespace mirovan_obs {
namespace {

using namespace std::chrono_literals;

// How long a request waits for the component's answer.
constexpr auto kAnswerTimeout = 5s;

// obs-websocket's plug-in API (version 1): a proc handler of its own, found
// through libobs's global one, and a vendor object it hands back.
using RequestCallback = void (*)(obs_data_t* request, obs_data_t* response, void* data);
struct VendorRequestCallback {
    RequestCallback callback;
    void* data;
};

struct Vendor {
    std::mutex mutex;
    std::shared_ptr<RoomControl> control;
    proc_handler_t* handler = nullptr;  // obs-websocket's
    void* vendor = nullptr;
    int watcher = 0;
};

// What the callbacks reach: obs-websocket may call a request after this
// module has stopped (the callbacks then answer NoRoom), and keeps the
// vendor until it unloads.
Vendor& TheVendor()
{
    static Vendor vendor;
    return vendor;
}

std::shared_ptr<RoomControl> Control()
{
    std::lock_guard lock(TheVendor().mutex);
    return TheVendor().control;
}

const char* Message(controls::Result result)
{
    switch (result) {
        case controls::Result::NoRoom:
            return "no song-request room is running";
        case controls::Result::UnknownRequest:
            return "no waiting request has that id";
        case controls::Result::NothingPlaying:
            return "nothing is playing";
        case controls::Result::BadArguments:
            return "the request's arguments are not what it takes";
        case controls::Result::NotSupported:
            return "the component does not take these controls";
        case controls::Result::Busy:
            return "the component did not answer in time";
        default:
            return "the control failed";
    }
}

void Answer(obs_data_t* response, controls::Result result)
{
    obs_data_set_bool(response, "ok", result == controls::Result::Done);
    if (result == controls::Result::Done) return;
    obs_data_set_string(response, "error", controls::ResultName(result));
    obs_data_set_string(response, "message", Message(result));
}

void Act(obs_data_t* response, controls::Verb verb, std::int64_t id)
{
    const auto control = Control();
    const controls::Result result =
        control
            ? control->Act(verb, id, std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerTimeout))
            : controls::Result::NoRoom;
    LogRefused("obs-websocket", verb, result);
    Answer(response, result);
}

// The request's "id": an integer from 1; 0 when there is none.
std::int64_t IdOf(obs_data_t* request)
{
    if (request == nullptr) return 0;
    obs_data_item_t* item = obs_data_item_byname(request, "id");
    if (item == nullptr) return 0;
    const bool integer =
        obs_data_item_gettype(item) == OBS_DATA_NUMBER && obs_data_item_numtype(item) == OBS_DATA_NUM_INT;
    const long long id = integer ? obs_data_item_get_int(item) : 0;
    obs_data_item_release(&item);
    return controls::ValidId(id) ? id : 0;
}

void WithId(obs_data_t* request, obs_data_t* response, controls::Verb verb)
{
    const std::int64_t id = IdOf(request);
    if (id == 0) {
        Answer(response, controls::Result::BadArguments);
        return;
    }
    Act(response, verb, id);
}

void GetState(obs_data_t*, obs_data_t* response, void*)
{
    const auto control = Control();
    if (!control) {
        Answer(response, controls::Result::NoRoom);
        return;
    }
    const RoomControl::Snapshot state = control->State();
    if (!state->known) {
        Answer(response, controls::Result::NotSupported);
        return;
    }
    obs_data_set_bool(response, "ok", true);
    OBSDataAutoRelease data(obs_data_create());
    state->Write(data);
    obs_data_set_obj(response, "state", data);
}

void Skip(obs_data_t*, obs_data_t* response, void*)
{
    Act(response, controls::Verb::Skip, 0);
}

void Pause(obs_data_t*, obs_data_t* response, void*)
{
    Act(response, controls::Verb::Pause, 0);
}

void Resume(obs_data_t*, obs_data_t* response, void*)
{
    Act(response, controls::Verb::Resume, 0);
}

void Remove(obs_data_t* request, obs_data_t* response, void*)
{
    WithId(request, response, controls::Verb::Remove);
}

void MoveToFront(obs_data_t* request, obs_data_t* response, void*)
{
    WithId(request, response, controls::Verb::Front);
}

void Block(obs_data_t* request, obs_data_t* response, void*)
{
    const char* what = request != nullptr ? obs_data_get_string(request, "what") : "";
    if (std::strcmp(what, "requester") == 0) {
        WithId(request, response, controls::Verb::BlockUser);
    } else if (std::strcmp(what, "song") == 0) {
        WithId(request, response, controls::Verb::BlockSong);
    } else {
        Answer(response, controls::Result::BadArguments);
    }
}

bool Call(proc_handler_t* handler, const char* name, calldata_t* data)
{
    return proc_handler_call(handler, name, data) && calldata_bool(data, "success");
}

bool RegisterRequest(Vendor& v, const char* type, RequestCallback callback)
{
    VendorRequestCallback cb{callback, nullptr};
    calldata_t data = {};
    calldata_set_ptr(&data, "vendor", v.vendor);
    calldata_set_string(&data, "type", type);
    calldata_set_ptr(&data, "callback", &cb);
    const bool done = Call(v.handler, "vendor_request_register", &data);
    calldata_free(&data);
    if (!done) blog(LOG_WARNING, "[mirovan-music] obs-websocket refused the request %s", type);
    return done;
}

void Emit(const RoomControl::Snapshot& state)
{
    Vendor& v = TheVendor();
    OBSDataAutoRelease data(obs_data_create());
    state->Write(data);
    std::lock_guard lock(v.mutex);
    if (v.handler == nullptr || !v.control) return;
    calldata_t call = {};
    calldata_set_ptr(&call, "vendor", v.vendor);
    calldata_set_string(&call, "type", kStateChangedEvent);
    calldata_set_ptr(&call, "data", data.Get());
    proc_handler_call(v.handler, "vendor_event_emit", &call);
    calldata_free(&call);
}

}  // namespace

bool RegisterVendorRequests(std::shared_ptr<RoomControl> control)
{
    Vendor& v = TheVendor();
    calldata_t data = {};
    proc_handler_call(obs_get_proc_handler(), "obs_websocket_api_get_ph", &data);
    auto* handler = static_cast<proc_handler_t*>(calldata_ptr(&data, "ph"));
    calldata_free(&data);
    if (handler == nullptr) return false;

    calldata_t reg = {};
    calldata_set_string(&reg, "name", kVendorName);
    proc_handler_call(handler, "vendor_register", &reg);
    void* vendor = calldata_ptr(&reg, "vendor");
    calldata_free(&reg);
    if (vendor == nullptr) {
        blog(LOG_WARNING, "[mirovan-music] obs-websocket refused the vendor %s", kVendorName);
        return false;
    }
    {
        std::lock_guard lock(v.mutex);
        v.handler = handler;
        v.vendor = vendor;
        v.control = control;
    }
    const struct {
        const char* type;
        RequestCallback callback;
    } requests[] = {{"GetState", GetState}, {"Skip", Skip},     {"Pause", Pause},
                    {"Resume", Resume},     {"Remove", Remove}, {"MoveToFront", MoveToFront},
                    {"Block", Block}};
    for (const auto& r : requests) RegisterRequest(v, r.type, r.callback);
    v.watcher = control->Watch(Emit);
    blog(LOG_INFO, "[mirovan-music] obs-websocket vendor %s ready", kVendorName);
    return true;
}

void StopVendorRequests()
{
    Vendor& v = TheVendor();
    std::shared_ptr<RoomControl> control;
    {
        std::lock_guard lock(v.mutex);
        control = std::move(v.control);
        // obs-websocket may be gone after this (it ends with OBS's frontend).
        v.handler = nullptr;
        v.vendor = nullptr;
    }
    if (control) control->Unwatch(v.watcher);
}

}  // namespace mirovan_obs
