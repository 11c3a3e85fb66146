#include "bridge/notification.h"

#include <cstring>

#include "bridge/notification_code.h"
#include "bridge/payload_text.h"
#include "plugin/plugin_state.h"
#include "plugin/room_state_text.h"
#include "plugin/view_texts.h"

namespace {

// The payload as UTF-16 in a zero-filled buffer from the host allocator,
// given back when it goes.
class PayloadText {
public:
    explicit PayloadText(const COPYDATASTRUCT* data)
    {
        const char* bytes = static_cast<const char*>(data->lpData);
        const std::size_t length = payload::TextLength(bytes, data->cbData);
        const std::size_t units = payload::ConvertFromAnsi(bytes, length, nullptr, 0);
        // n units with the terminating NUL: at most 2^32 of them, which a
        // size_t holds; an allocator that can't supply them gives null.
        const std::size_t bufferBytes = (units + 1) * sizeof(WCHAR);
        buffer = static_cast<WCHAR*>(Allocate(bufferBytes));
        if (buffer == nullptr) return;
        std::memset(buffer, 0, bufferBytes);
        payload::ConvertFromAnsi(bytes, length, buffer, units);
    }
    ~PayloadText()
    {
        if (buffer != nullptr) Free(buffer);
    }
    PayloadText(const PayloadText&) = delete;
    PayloadText& operator=(const PayloadText&) = delete;

    // Null when the host allocator had no memory for it.
    const WCHAR* Text() const { return buffer; }

private:
    WCHAR* buffer = nullptr;
};

// Key and value of a setting: split at the first '|'.
void ApplySetting(ULONG_PTR code, const WCHAR* text)
{
    if (SettingsElement == nullptr) return;
    const String whole(text);
    const String key = whole.GetToken(0, u'|');
    const String value(whole.GetTokenOffset(1, u'|'));
    if (key.length > 0 && value.length > 0) {
        switch (code) {
            case SetIntSetting:
                SettingsElement->SetInt(key.c_str(), value.ToInt(10));
                break;
            case SetColorSetting:
                SettingsElement->SetInt(key.c_str(),
                                        static_cast<int>(static_cast<UINT>(value.ToInt(10)) | 0xFF000000u));
                break;
            default:
                SettingsElement->SetString(key.c_str(), value.c_str());
                break;
        }
    }
    SettingsChanged = true;
}

}  // namespace

void HandleNotification(const COPYDATASTRUCT* data)
{
    if (data == nullptr) return;
    const PayloadText payload(data);
    // Without memory for the text there is nothing to apply.
    if (payload.Text() == nullptr) return;

    if (data->dwData == RoomStateText) {
        // Kept apart from the drawing's state: its listener reads it at
        // leisure, and nothing that draws waits for that.
        RoomStates.Apply(payload.Text());
        return;
    }
    STATE_LOCK();
    switch (data->dwData) {
        case ShowText:
            CurrentText = payload.Text();
            TextChanged = true;
            ++TextVersion;
            break;
        case ShowViewText:
            // The classic line and its flag are left alone.
            Views.Apply(payload.Text());
            break;
        case SetIntSetting:
        case SetStringSetting:
        case SetColorSetting:
            ApplySetting(data->dwData, payload.Text());
            break;
        case LogText:
            // The line is logged as text, never used as a format.
            if (SettingsElement != nullptr) Log(TEXT("%s"), payload.Text());
            break;
        default:
            break;
    }
}
