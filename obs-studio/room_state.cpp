#include "obs-studio/room_state.h"

#include <obs.hpp>

#include <algorithm>

namespace mirovan_obs {
namespace {

constexpr long long kVersion = 1;

// At most `units` UTF-16 units of a UTF-8 text, never inside a character.
std::string Cut(const char* text, std::size_t units)
{
    std::string s = text == nullptr ? "" : text;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = length == 4 ? 2 : 1;
        if (counted + width > units) return s.substr(0, i);
        counted += width;
        i += length;
    }
    return s;
}

// The type of a key's value; OBS_DATA_NULL when there is none.
obs_data_type TypeOf(obs_data_t* data, const char* key, obs_data_number_type* number = nullptr)
{
    obs_data_item_t* item = obs_data_item_byname(data, key);
    if (item == nullptr) return OBS_DATA_NULL;
    const obs_data_type type = obs_data_item_gettype(item);
    if (number != nullptr)
        *number = type == OBS_DATA_NUMBER ? obs_data_item_numtype(item) : OBS_DATA_NUM_INVALID;
    obs_data_item_release(&item);
    return type;
}

bool IsKind(obs_data_t* data, const char* key, obs_data_type type)
{
    return TypeOf(data, key) == type;
}

bool IsInteger(obs_data_t* data, const char* key)
{
    obs_data_number_type number = OBS_DATA_NUM_INVALID;
    return TypeOf(data, key, &number) == OBS_DATA_NUMBER && number == OBS_DATA_NUM_INT;
}

std::optional<RoomRequest> ReadRequest(obs_data_t* entry, std::string* why)
{
    if (entry == nullptr || !IsInteger(entry, "id") || obs_data_get_int(entry, "id") <= 0) {
        *why = "a request without a number";
        return std::nullopt;
    }
    RoomRequest r;
    r.id = obs_data_get_int(entry, "id");
    r.title = Cut(obs_data_get_string(entry, "title"), RoomSnapshot::kMaxText);
    r.artist = Cut(obs_data_get_string(entry, "artist"), RoomSnapshot::kMaxText);
    r.user = Cut(obs_data_get_string(entry, "user"), RoomSnapshot::kMaxText);
    r.paid = obs_data_get_bool(entry, "paid");
    return r;
}

void WriteRequest(obs_data_t* out, const RoomRequest& r)
{
    obs_data_set_int(out, "id", r.id);
    obs_data_set_string(out, "title", r.title.c_str());
    obs_data_set_string(out, "artist", r.artist.c_str());
    obs_data_set_string(out, "user", r.user.c_str());
    obs_data_set_bool(out, "paid", r.paid);
}

}  // namespace

std::optional<RoomSnapshot> ParseRoomState(std::string_view json, std::string* why)
{
    std::string ignored;
    if (why == nullptr) why = &ignored;
    const std::string text(json);
    OBSDataAutoRelease data(obs_data_create_from_json(text.c_str()));
    if (data.Get() == nullptr) {
        *why = "not a JSON object";
        return std::nullopt;
    }
    if (!IsInteger(data, "version") || obs_data_get_int(data, "version") != kVersion) {
        *why = "not version 1";
        return std::nullopt;
    }
    if (!IsKind(data, "running", OBS_DATA_BOOLEAN) || !IsKind(data, "queue", OBS_DATA_ARRAY)) {
        *why = "no running or queue";
        return std::nullopt;
    }
    RoomSnapshot s;
    s.known = true;
    s.running = obs_data_get_bool(data, "running");
    s.paused = obs_data_get_bool(data, "paused");
    s.room = Cut(obs_data_get_string(data, "room"), RoomSnapshot::kMaxText);
    if (IsKind(data, "playing", OBS_DATA_OBJECT)) {
        OBSDataAutoRelease playing(obs_data_get_obj(data, "playing"));
        s.playing = ReadRequest(playing, why);
        if (!s.playing) return std::nullopt;
        s.playingFromFreeList = obs_data_get_bool(playing, "freeList");
    }
    OBSDataArrayAutoRelease queue(obs_data_get_array(data, "queue"));
    const std::size_t count = obs_data_array_count(queue);
    s.queue.reserve(std::min(count, RoomSnapshot::kMaxQueue));
    for (std::size_t i = 0; i < count && i < RoomSnapshot::kMaxQueue; ++i) {
        OBSDataAutoRelease entry(obs_data_array_item(queue, i));
        std::optional<RoomRequest> r = ReadRequest(entry, why);
        if (!r) return std::nullopt;
        s.queue.push_back(std::move(*r));
    }
    const long long waiting = IsInteger(data, "waiting") ? obs_data_get_int(data, "waiting") : 0;
    s.waiting = std::max<long long>(waiting, static_cast<long long>(count));
    if (IsKind(data, "answers", OBS_DATA_ARRAY)) {
        OBSDataArrayAutoRelease answers(obs_data_get_array(data, "answers"));
        const std::size_t n = obs_data_array_count(answers);
        // The latest ones: the end of the list.
        for (std::size_t i = n > RoomSnapshot::kMaxAnswers ? n - RoomSnapshot::kMaxAnswers : 0; i < n; ++i) {
            OBSDataAutoRelease a(obs_data_array_item(answers, i));
            if (a.Get() == nullptr) continue;
            s.answers.push_back(RoomAnswer{Cut(obs_data_get_string(a, "kind"), 16),
                                           Cut(obs_data_get_string(a, "user"), RoomSnapshot::kMaxText),
                                           Cut(obs_data_get_string(a, "text"), RoomSnapshot::kMaxText)});
        }
    }
    return s;
}

void RoomSnapshot::Write(obs_data_t* data) const
{
    obs_data_set_int(data, "version", kVersion);
    obs_data_set_string(data, "room", room.c_str());
    obs_data_set_bool(data, "running", running);
    obs_data_set_bool(data, "paused", paused);
    if (playing) {
        OBSDataAutoRelease p(obs_data_create());
        WriteRequest(p, *playing);
        obs_data_set_bool(p, "freeList", playingFromFreeList);
        obs_data_set_obj(data, "playing", p);
    } else {
        obs_data_set_obj(data, "playing", nullptr);
    }
    obs_data_set_int(data, "waiting", waiting);
    OBSDataArrayAutoRelease q(obs_data_array_create());
    for (const RoomRequest& r : queue) {
        OBSDataAutoRelease e(obs_data_create());
        WriteRequest(e, r);
        obs_data_array_push_back(q, e);
    }
    obs_data_set_array(data, "queue", q);
    OBSDataArrayAutoRelease a(obs_data_array_create());
    for (const RoomAnswer& answer : answers) {
        OBSDataAutoRelease e(obs_data_create());
        obs_data_set_string(e, "kind", answer.kind.c_str());
        obs_data_set_string(e, "user", answer.user.c_str());
        obs_data_set_string(e, "text", answer.text.c_str());
        obs_data_array_push_back(a, e);
    }
    obs_data_set_array(data, "answers", a);
}

}  // namespace mirovan_obs
