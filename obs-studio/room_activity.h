// When the shared component serves its room in OBS Studio. The component
// runs one room for all song-request sources, so the room starts when the
// first source goes on air and stops only when the last one leaves it;
// scene switches, transitions, hiding one of two sources and the studio
// mode's preview never restart it. A source on air whose room (or another
// setting) changes has it take them at once: another room restarts it, other
// settings go to the running room.
//
// RoomActivity is the pure counting rule; SharedRoomActivity guards it for
// OBS's threads (activate/deactivate on the graphics thread, destroy on the
// destruction thread) and hands each change to the caller under its lock,
// so that the changes reach the component in the order they were decided.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

namespace obs_rules {

// What the component is asked to do after a change.
enum class RoomChange {
    None,     // nothing: the room goes on as it is (or stays stopped)
    Start,    // the first source went on air: the settings message and "start"
    Stop,     // the last source left the air: "stop"
    Restart,  // a source on air names another room: "stop", its settings, "start"
    Renew,    // a source on air has other settings for the same room: its settings and "start",
              // which the running room takes without stopping
};

// Sources are told apart by a key the caller chooses (their address).
class RoomActivity {
public:
    using Key = std::uintptr_t;

    // A source is shown on OBS's output (OBS's activate). A source already
    // counted changes nothing.
    RoomChange Activate(Key source);
    // A source left the output (OBS's deactivate), or was removed while on
    // it. A source not counted changes nothing.
    RoomChange Deactivate(Key source);
    // The settings the source sends the component changed; `roomChanged`:
    // it names another room now.
    RoomChange SettingsChanged(Key source, bool roomChanged) const;

    bool Running() const { return !active.empty(); }
    std::size_t ActiveSources() const { return active.size(); }
    bool IsActive(Key source) const { return active.count(source) != 0; }

private:
    std::set<Key> active;
};

}  // namespace obs_rules

namespace mirovan_obs {

class SharedRoomActivity {
public:
    using Key = obs_rules::RoomActivity::Key;
    using RoomChange = obs_rules::RoomChange;

    // Each runs `apply(change)` under the lock, also for RoomChange::None;
    // once closed, always with None.
    template <typename Apply>
    void Activate(Key source, Apply&& apply)
    {
        std::lock_guard lock(mutex);
        apply(closed ? RoomChange::None : rule.Activate(source));
    }
    template <typename Apply>
    void Deactivate(Key source, Apply&& apply)
    {
        std::lock_guard lock(mutex);
        apply(closed ? RoomChange::None : rule.Deactivate(source));
    }
    template <typename Apply>
    void SettingsChanged(Key source, bool roomChanged, Apply&& apply)
    {
        std::lock_guard lock(mutex);
        apply(closed ? RoomChange::None : rule.SettingsChanged(source, roomChanged));
    }

    // The module unloads: the component is gone, and sources that OBS frees
    // after that (those still held when it shut down) ask nothing of it.
    void Close()
    {
        std::lock_guard lock(mutex);
        closed = true;
    }

    // Some song-request source is on air: the component serves its room.
    bool Running()
    {
        std::lock_guard lock(mutex);
        return rule.Running();
    }
    std::size_t ActiveSources()
    {
        std::lock_guard lock(mutex);
        return rule.ActiveSources();
    }

private:
    std::mutex mutex;
    obs_rules::RoomActivity rule;
    bool closed = false;
};

}  // namespace mirovan_obs
