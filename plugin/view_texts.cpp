/*
 * Keeps the newest text of each view, taken from "view|text" payloads, and finds it by name. Apply
 * checks the payload, cuts a long text, then updates or adds the entry under a new version, which
 * the sources compare to notice a change.
 */
#include "plugin/view_texts.h"

namespace {

bool IsHighSurrogate(WCHAR unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

ViewTexts Views;

bool ViewTexts::ValidName(TextView name)
{
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (const WCHAR unit : name) {
        if (unit < 0x20 || unit == 0x7F || unit == u'|') return false;
    }
    return true;
}

ViewTexts::Result ViewTexts::Apply(TextView payload)
{
    const std::size_t bar = payload.find(u'|');
    if (bar == TextView::npos) return Result::NoSeparator;
    const TextView name = payload.substr(0, bar);
    TextView text = payload.substr(bar + 1);
    if (!ValidName(name)) return Result::BadName;

    bool truncated = false;
    if (text.size() > kMaxTextLength) {
        std::size_t cut = kMaxTextLength;
        // With a high surrogate at text[4095], 4095 units are kept instead of 4096, so no half
        // pair is stored.
        if (IsHighSurrogate(text[cut - 1])) --cut;
        text = text.substr(0, cut);
        truncated = true;
    }

    Entry* entry = nullptr;
    for (Entry& candidate : entries) {
        if (candidate.name == name) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) {
        if (entries.size() >= kMaxViews) return Result::TooManyViews;
        // Room for the limit at once: adding a view never moves the entries, so a pointer from
        // Find holds until Clear.
        entries.reserve(kMaxViews);
        entry = &entries.emplace_back();
        entry->name.assign(name);
    }
    entry->text.assign(text);
    // Rises even when the same text comes again.
    entry->version = ++lastVersion;
    return truncated ? Result::Truncated : Result::Stored;
}

const ViewTexts::Entry* ViewTexts::Find(TextView name) const
{
    for (const Entry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}
