// The room's state that the component sends for the streamer's controls
// (notification code RoomStateText): a JSON text, kept as it came, with a
// change version. The plug-in itself only keeps it and tells a listener
// (the OBS module's controls); what it says is read there.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class RoomStateTexts {
public:
    using Text = std::basic_string<WCHAR>;
    using TextView = std::basic_string_view<WCHAR>;
    // Told each new text, on the thread that received it (the notification
    // window's), with no lock held.
    using Listener = std::function<void(const Text& text, std::uint64_t version)>;

    // A longer text is refused whole (a cut JSON text says nothing).
    static constexpr std::size_t kMaxLength = 2 * 1024 * 1024;

    enum class Result {
        Stored,
        TooLong,
        Empty,
    };

    Result Apply(TextView text);

    // The latest text and its version (0 and empty before the first).
    Text Latest(std::uint64_t* version = nullptr) const;

    // Replaces the listener; null for none. A call already running goes on
    // with the listener it took.
    void SetListener(Listener listener);

private:
    mutable std::mutex mutex;
    Text latest;
    std::uint64_t version = 0;
    std::shared_ptr<const Listener> listener;
};

// The room's state: guarded by its own mutex, not by StateMutex (nothing
// that draws reads it).
extern RoomStateTexts RoomStates;
