// The latest text of each named view. A source whose settings name a view
// shows that view's text instead of CurrentText; the component sends each
// view's text with the notification code ShowViewText as "view|text".
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ViewTexts {
public:
    using Text = std::basic_string<WCHAR>;
    using TextView = std::basic_string_view<WCHAR>;

    // At most this many views are kept; a new name beyond them is dropped
    // and the views already kept go on being updated.
    static constexpr std::size_t kMaxViews = 16;
    // A view's name is 1 to 32 characters, none of them a control character
    // or '|'.
    static constexpr std::size_t kMaxNameLength = 32;
    // Longer texts are cut to this many UTF-16 units (never inside a
    // surrogate pair).
    static constexpr std::size_t kMaxTextLength = 4096;

    enum class Result {
        Stored,
        Truncated,  // stored, cut to kMaxTextLength
        NoSeparator,
        BadName,
        TooManyViews,
    };

    // Applies one "view|text" payload: the name is everything before the
    // first '|', the text everything after it.
    Result Apply(TextView payload);

    // The view's text and its change version; an unknown view is empty with
    // version 0. Each change of a view's text gives it a new, higher version
    // (higher than any version given before, also across Clear), so a source
    // that rendered one version renders each later change once.
    struct Entry {
        Text name;
        Text text;
        std::uint64_t version = 0;
    };
    const Entry* Find(TextView name) const;

    std::size_t Count() const { return entries.size(); }
    // Forgets every view; versions go on rising.
    void Clear() { entries.clear(); }

    static bool ValidName(TextView name);

private:
    std::vector<Entry> entries;
    std::uint64_t lastVersion = 0;
};

// The views of the plug-in: guarded by StateMutex like the rest of the
// shared state.
extern ViewTexts Views;
