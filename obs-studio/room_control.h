// The module's one room state and one action entry: what the dock, the
// hotkeys and obs-websocket's vendor requests show and do. The state comes
// from the component's notifications (code 3, after "Control:state"); each
// action is a "Control:" command to the component on the host thread, where
// it runs as the streamer's chat command would. The component decides every
// rule; this only carries.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "obs-studio/control_rules.h"
#include "obs-studio/room_state.h"

namespace mirovan_obs {

class HostThread;

class RoomControl {
public:
    using Snapshot = std::shared_ptr<const RoomSnapshot>;
    using Watcher = std::function<void(const Snapshot&)>;

    explicit RoomControl(HostThread& host);
    RoomControl(const RoomControl&) = delete;
    RoomControl& operator=(const RoomControl&) = delete;

    // Listens to the component's states and asks for them.
    void Start();
    // Before the host thread stops: no state is read and no action sent
    // after this; actions answer NoRoom.
    void Stop();

    // The latest state; `known` false before the first.
    Snapshot State() const;

    // Any thread but the host thread: runs the action and waits at most
    // `timeout` for the component's answer (Busy after it).
    controls::Result Act(controls::Verb verb, std::int64_t id, std::chrono::milliseconds timeout);
    // Any thread: `done` gets the answer on the host thread (or Failed,
    // right away or when the thread drops it, when the module stops).
    void ActLater(controls::Verb verb, std::int64_t id, std::function<void(controls::Result)> done);

    // `watcher` is told each new state on the host thread; the id removes it.
    int Watch(Watcher watcher);
    void Unwatch(int id);

    // Called with each state text that arrives (the host thread).
    void Receive(const std::string& json, std::uint64_t version);

private:
    // False when stopped; the task is dropped then.
    bool Post(std::function<void()> task);

    HostThread& host;
    mutable std::mutex mutex;
    bool running = false;
    Snapshot latest;
    std::map<int, std::shared_ptr<Watcher>> watchers;
    int nextWatcher = 1;
    std::uint64_t rejected = 0;
};

// Logs an action that was not done, naming where it came from.
void LogRefused(const char* origin, controls::Verb verb, controls::Result result);

}  // namespace mirovan_obs
