// The streamer's controls as the module speaks them: the "Control:" commands
// it sends the component, the component's answers as typed results, and the
// names the controls go by outside (obs-websocket requests, hotkeys). No
// libobs here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace controls {

enum class Verb { Skip, Pause, Resume, Clear, Remove, Front, BlockUser, BlockSong };

// The verbs about one request: they take its number.
bool TakesId(Verb verb);

// A request's number: 1 to this.
inline constexpr std::int64_t kMaxId = 999999999999999999;
bool ValidId(std::int64_t id);

// "Control:<verb>" and, for the verbs that take one, " <id>".
std::u16string CommandFor(Verb verb, std::int64_t id);

// Asks the component for the room's state, now and after every change.
inline constexpr char16_t kWatchCommand[] = u"Control:state";

enum class Result {
    Done,
    NoRoom,          // no room is being served
    UnknownRequest,  // no request of that number waits (or plays)
    NothingPlaying,  // a skip with nothing playing
    BadArguments,    // the control's arguments are not what it takes
    NotSupported,    // the component knows no controls (or none is there)
    Busy,            // the component did not take it in time
    Failed,
};

// The component's answer to a "Control:" command; `delivered` false when
// the command never reached it (no runtime).
Result ResultOf(std::int32_t code, bool delivered);

// The result's name, as obs-websocket clients see it ("UnknownRequest").
const char* ResultName(Result result);

// The component's results (component/RoomControl.cs).
inline constexpr std::int32_t kDone = 0;
inline constexpr std::int32_t kUnknownVerb = -1;
inline constexpr std::int32_t kBadArgument = -2;
inline constexpr std::int32_t kNoRoom = -4;
inline constexpr std::int32_t kUnknownRequest = -5;
inline constexpr std::int32_t kNothingPlaying = -6;

}  // namespace controls
