/*
 * Runs the configuration of a source and works out its base size. ConfigureTextSource points
 * SettingsElement at the source's "data" element, sends the settings and opens the component's
 * form. Once the form is accepted, MeasureBaseSize stores the measured size in that element, and
 * the callback copies it to cx and cy. SettingsElement is shared with the sources, so it is read
 * and written here under the state lock, while the form and the measurement run without it.
 */
#include "settings/configuration.h"

#include "bridge/runtime_host.h"
#include "gfx/drawing_port.h"
#include "plugin/plugin_state.h"
#include "plugin/startup_messages.h"
#include "plugin/view_texts.h"
#include "settings/settings_keys.h"
#include "settings/settings_message.h"

namespace {

inline constexpr const WCHAR* kDefaultFace = TEXT("Arial");
// lfFaceName holds 32 units, one of them for the closing null.
inline constexpr size_t kFaceNameLimit = 31;

// Marks the configuration open from the moment SettingsElement names the
// configured element until the callback returns, so that other sources
// loading their settings meanwhile leave SettingsElement alone.
class ConfigurationScope {
public:
    ConfigurationScope() = default;
    ~ConfigurationScope()
    {
        STATE_LOCK();
        ConfigurationOpen = false;
    }
    ConfigurationScope(const ConfigurationScope&) = delete;
    ConfigurationScope& operator=(const ConfigurationScope&) = delete;
};

// A copy of what the measurement needs, so that it can go on after the lock is released, whatever
// happens to the element or the shown text.
struct MeasureRequest {
    String font;  // the setting as read
    int fontSize = 0;
    bool bold = false;
    bool italic = false;
    String text;
};

LOGFONTW MeasurementFont(const MeasureRequest& request)
{
    LOGFONTW description = {};
    description.lfHeight = request.fontSize;
    description.lfWeight = request.bold ? FW_BOLD : 0;
    description.lfItalic = request.italic ? 1 : 0;
    description.lfQuality = ANTIALIASED_QUALITY;
    // The reader's default covers a missing key; this covers a name stored as empty.
    const WCHAR* face = request.font.IsEmpty() ? kDefaultFace : request.font.c_str();
    scpy_n(description.lfFaceName, face, kFaceNameLimit);
    return description;
}

}  // namespace

// A box of 20 x 40 at font size 48 gives 32 x 48: the height rises to 48, the width to 32.
BaseSize FitBaseSize(float width, float height, int fontSize)
{
    BaseSize size = {width, height};
    if (static_cast<float>(fontSize) > size.cy) size.cy = static_cast<float>(fontSize);
    // Written as a negated comparison so that a NaN side also becomes 32.
    if (!(size.cx > 32.0f)) size.cx = 32.0f;
    if (!(size.cy > 32.0f)) size.cy = 32.0f;
    return size;
}

// Works in three steps: copy the settings under the lock, measure the copy without it, then lock
// again to store the result. Other threads need not wait for the drawing calls or the message box.
void MeasureBaseSize()
{
    MeasureRequest request;
    {
        STATE_LOCK();
        if (SettingsElement == nullptr) return;
        request.font =
            SettingsElement->GetString(settings::kFont.name, settings::kFont.measureBaseSize.stringValue);
        request.fontSize =
            SettingsElement->GetInt(settings::kFontSize.name, settings::kFontSize.measureBaseSize.intValue);
        request.bold =
            SettingsElement->GetInt(settings::kBold.name, settings::kBold.measureBaseSize.intValue) != 0;
        request.italic =
            SettingsElement->GetInt(settings::kItalic.name, settings::kItalic.measureBaseSize.intValue) != 0;
        // A source that shows a view is measured with that view's text.
        const WCHAR* view =
            SettingsElement->GetString(settings::kView.name, settings::kView.measureBaseSize.stringValue);
        // A null view counts as classic, so Find never gets a null pointer.
        if (settings::IsClassicView(view)) {
            request.text = CurrentText;
        } else if (const ViewTexts::Entry* shown = Views.Find(view)) {
            request.text = shown->text.c_str();
        }
        // Reached with an empty line, an empty view or a view that has no entry yet.
        if (request.text.IsEmpty()) request.text = HintText;
    }

    gfx::Port& port = gfx::ActivePort();
    BaseSize size = {};
    {
        const LOGFONTW description = MeasurementFont(request);
        const std::unique_ptr<gfx::Font> font = port.CreateFontFromLogfont(description);
        if (font == nullptr) {
            String message(locale->LookupString(TEXT("Sources.TextSource.FontNotFound")));
            message.FindReplace(TEXT("$1"), request.font.c_str());
            OBSMessageBox(nullptr, message.c_str(), nullptr, 0);
            return;
        }
        // No text rendering hint here, unlike the render.
        const std::unique_ptr<gfx::Graphics> surface = port.CreateMeasuringGraphics();
        const std::unique_ptr<gfx::StringFormat> format = port.CreateStringFormat();
        if (format != nullptr) {
            // The same flags and trimming as the render uses, so that trailing spaces count in
            // both.
            format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox |
                             gfx::StringFormatFlagsMeasureTrailingSpaces);
            format->SetTrimming(gfx::StringTrimmingWord);
        }
        // Stays zero without a measuring surface; the size is then 32 wide and as high as the font
        // size, or 32 if that is larger.
        gfx::RectF box = {};
        if (surface != nullptr)
            surface->MeasureString(request.text.c_str(), -1, font.get(), gfx::RectF{}, format.get(), &box);
        size = FitBaseSize(box.width, box.height, request.fontSize);
    }

    Log(TEXT("cxcx%f"), static_cast<double>(size.cx));
    Log(TEXT("cxcx%f"), static_cast<double>(size.cy));

    STATE_LOCK();
    // Checked again because a source destroyed during the measurement may have set SettingsElement
    // to null.
    if (SettingsElement == nullptr) return;
    SettingsElement->SetFloat(settings::kBaseSizeCX.name, size.cx);
    SettingsElement->SetFloat(settings::kBaseSizeCY.name, size.cy);
}

bool ConfigureTextSource(XElement* element)
{
    if (element == nullptr) {
        AppWarning(TEXT("ConfigureTextSource: NULL element"));
        return false;
    }

    // Declared before the mark is set, so that every return below clears it.
    ConfigurationScope scope;
    {
        STATE_LOCK();
        XElement* data = element->GetElement(TEXT("data"));
        if (data == nullptr) data = element->CreateElement(TEXT("data"));
        SettingsElement = data;
        ConfigurationOpen = true;
    }
    if (RuntimeHost == nullptr) return false;

    // Needs SettingsElement set above. The lock is not held from here until the form returns, or
    // the sources would wait for it as long as the form is open.
    SendSettings();
    HRESULT delivered = S_OK;
    const UINT result = SendCommand(String(TEXT("ShowForm")), &delivered);
    // A form that never ran is a failure, not an acceptance.
    if (FAILED(delivered)) {
        OBSMessageBox(nullptr, kMessageConfigurationFailed, nullptr, 0);
        return false;
    }
    // 1 ends the configuration without a message, 0 goes on to the measurement, and other values
    // are reported as a failure.
    if (result == 1) return false;
    if (result != 0) {
        OBSMessageBox(nullptr, kMessageConfigurationFailed, nullptr, 0);
        return false;
    }

    // Must come before the sizes are read below. If the font can't be made it stores nothing, and
    // the sizes stored earlier are used, or 0.0 where there are none.
    MeasureBaseSize();
    STATE_LOCK();
    float cx = settings::kConfigureBaseSizeDefault;
    float cy = settings::kConfigureBaseSizeDefault;
    if (SettingsElement != nullptr) {
        cx = SettingsElement->GetFloat(settings::kBaseSizeCX.name, settings::kConfigureBaseSizeDefault);
        cy = SettingsElement->GetFloat(settings::kBaseSizeCY.name, settings::kConfigureBaseSizeDefault);
    }
    element->SetFloat(TEXT("cx"), cx);
    element->SetFloat(TEXT("cy"), cy);
    return true;
}
