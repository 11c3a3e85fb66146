#include "plugin/room_state_text.h"

RoomStateTexts RoomStates;

RoomStateTexts::Result RoomStateTexts::Apply(TextView text)
{
    if (text.empty()) return Result::Empty;
    if (text.size() > kMaxLength) return Result::TooLong;
    std::shared_ptr<const Listener> told;
    std::uint64_t stored = 0;
    Text copy(text);
    {
        std::lock_guard lock(mutex);
        latest = copy;
        stored = ++version;
        told = listener;
    }
    if (told && *told) (*told)(copy, stored);
    return Result::Stored;
}

RoomStateTexts::Text RoomStateTexts::Latest(std::uint64_t* versionOut) const
{
    std::lock_guard lock(mutex);
    if (versionOut != nullptr) *versionOut = version;
    return latest;
}

void RoomStateTexts::SetListener(Listener next)
{
    auto shared = next ? std::make_shared<const Listener>(std::move(next)) : nullptr;
    std::lock_guard lock(mutex);
    listener = std::move(shared);
}
