// The room's state as the module reads it from the component's JSON text
// (component/README.md, "The streamer's controls"), checked and bounded, and
// written back as obs_data for obs-websocket.
#pragma once

#include <obs.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirovan_obs {

struct RoomRequest {
    std::int64_t id = 0;
    std::string title;  // UTF-8, as every text here
    std::string artist;
    std::string user;
    bool paid = false;
};

struct RoomAnswer {
    std::string kind;  // accepted, refused, skip, command
    std::string user;
    std::string text;
};

struct RoomSnapshot {
    // Most requests listed, answers kept, and the longest texts taken.
    static constexpr std::size_t kMaxQueue = 1000;
    static constexpr std::size_t kMaxAnswers = 8;
    static constexpr std::size_t kMaxText = 200;  // UTF-16 units, as the component counts

    // False until the component sent a state (a component without
    // controls never does).
    bool known = false;
    bool running = false;
    bool paused = false;
    std::string room;
    std::optional<RoomRequest> playing;
    bool playingFromFreeList = false;
    std::int64_t waiting = 0;  // all of them; `queue` lists at most kMaxQueue
    std::vector<RoomRequest> queue;
    std::vector<RoomAnswer> answers;
    std::uint64_t version = 0;  // the component's text's change version

    // The state in the component's JSON form.
    void Write(obs_data_t* data) const;
};

// The state in a text from the component; nothing when it is not one (not
// JSON, another version, a part of the wrong kind), with the reason.
std::optional<RoomSnapshot> ParseRoomState(std::string_view json, std::string* why);

}  // namespace mirovan_obs
