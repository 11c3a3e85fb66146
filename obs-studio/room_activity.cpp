#include "obs-studio/room_activity.h"

namespace obs_rules {

RoomChange RoomActivity::Activate(Key source)
{
    const bool first = active.empty();
    if (!active.insert(source).second) return RoomChange::None;
    return first ? RoomChange::Start : RoomChange::None;
}

RoomChange RoomActivity::Deactivate(Key source)
{
    if (active.erase(source) == 0) return RoomChange::None;
    return active.empty() ? RoomChange::Stop : RoomChange::None;
}

RoomChange RoomActivity::SettingsChanged(Key source, bool roomChanged) const
{
    if (!IsActive(source)) return RoomChange::None;
    return roomChanged ? RoomChange::Restart : RoomChange::Renew;
}

}  // namespace obs_rules
