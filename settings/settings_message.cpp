/*
 * Turns a "data" element into the settings message by walking the key table in order, sends it to
 * the component, and marks the settings and text as changed for the sources.
 */
#include "settings/settings_message.h"

#include "bridge/runtime_host.h"
#include "plugin/plugin_state.h"
#include "settings/settings_keys.h"

namespace {

inline constexpr const WCHAR* kSeparator = TEXT("{|}");

void AppendField(String& message, XElement* data, const settings::Key& key)
{
    if (key.messageType == settings::ValueType::String) {
        // Written exactly as stored: no quoting, escaping or trimming.
        const WCHAR* value = data->GetString(key.name, key.sendSettings.stringValue);
        // A null value adds nothing, but its separator is still written, so later fields keep
        // their positions.
        if (value != nullptr) message << value;
    } else {
        message << data->GetInt(key.name, key.sendSettings.intValue);
    }
}

}  // namespace

String FormatSettingsMessage(XElement* data)
{
    String message(TEXT("Set:"));
    for (const settings::Key& key : settings::kKeys) {
        if (key.field == 0) continue;
        // No separator goes before field 1: an empty room_id gives "Set:{|}" followed by the font.
        if (key.field > 1) message << kSeparator;
        AppendField(message, data, key);
    }
    return message;
}

void SendSettings()
{
    String message;
    {
        STATE_LOCK();
        if (SettingsElement == nullptr) return;
        message = FormatSettingsMessage(SettingsElement);
    }
    // Sent without holding the state: the component may notify meanwhile.
    if (RuntimeHost != nullptr) SendCommand(message);

    // Also done when there is no runtime host to send to, so the sources still read their settings
    // and render again.
    STATE_LOCK();
    SettingsChanged = true;
    TextChanged = true;
    ++TextVersion;
    ++SettingsVersion;
}
