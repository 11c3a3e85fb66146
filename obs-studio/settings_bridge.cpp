#include "obs-studio/settings_bridge.h"

#include <obs.hpp>

#include <string>

#include "obs-studio/host_library.h"
#include "obs-studio/settings_rules.h"
#include "obs-studio/size_rules.h"
#include "platform/obsapi/utf8_text.h"
#include "platform/obsapi/xconfig.h"

namespace mirovan_obs {
namespace {

using obs_rules::Shape;

// One item of an obs_data, released when it goes.
class DataItem {
public:
    explicit DataItem(obs_data_item_t* item) : item(item) {}
    // Gives back the reference that obs_data_item_byname added. libobs ignores a null item here,
    // so a missing key needs no special case.
    ~DataItem() { obs_data_item_release(&item); }
    // A copy would release the same reference a second time.
    DataItem(const DataItem&) = delete;
    DataItem& operator=(const DataItem&) = delete;
    obs_data_item_t* Get() const { return item; }
    operator obs_data_item_t*() const { return item; }

private:
    obs_data_item_t* item;
};

// The item's value or default as an int: booleans are 0 or 1, doubles are
// truncated; null when it has neither or is not a number.
bool ItemInt(obs_data_item_t* item, long long* value)
{
    if (item == nullptr) return false;
    // The getters can't report a missing value; without this test such an item would pass for 0 or
    // false.
    if (!obs_data_item_has_user_value(item) && !obs_data_item_has_default_value(item)) return false;
    switch (obs_data_item_gettype(item)) {
        case OBS_DATA_BOOLEAN:
            *value = obs_data_item_get_bool(item) ? 1 : 0;
            return true;
        case OBS_DATA_NUMBER:
            if (obs_data_item_numtype(item) == OBS_DATA_NUM_DOUBLE) {
                *value = static_cast<long long>(obs_data_item_get_double(item));
            } else {
                *value = obs_data_item_get_int(item);
            }
            return true;
        default:
            return false;
    }
}

void SetElementInt(XElement* data, const WCHAR* name, long long value, Shape shape)
{
    if (shape == Shape::Colour) value = obs_rules::SwapRedBlue(static_cast<std::uint32_t>(value));
    // The detour over uint32_t keeps the low 32 bits: 0xFFFFFFFF is 4294967295 in OBS's 64-bit
    // integer and ends up as -1 in the int, with the same bits.
    data->SetInt(name, static_cast<int>(static_cast<std::uint32_t>(value)));
}

void CopyKey(obs_data_t* settings, XElement* data, const obs_rules::ObsKey& entry)
{
    const settings::Key& key = *entry.key;
    const std::string name = Utf8(key.name);
    const DataItem item(obs_data_item_byname(settings, name.c_str()));
    if (item.Get() == nullptr) return;
    // A key with neither value nor default is not written, so the element keeps what it had.
    if (!obs_data_item_has_user_value(item) && !obs_data_item_has_default_value(item)) return;

    if (key.messageType == settings::ValueType::String) {
        // A stored value of another type is skipped; it does not overwrite the element's text with
        // an empty one.
        if (obs_data_item_gettype(item) != OBS_DATA_STRING) return;
        const char* text = obs_data_item_get_string(item);
        const auto wide = obsapi::FromUtf8(text != nullptr ? text : "");
        // Text that can't be converted to UTF-16 is skipped in the same way.
        if (wide) data->SetString(key.name, wide->c_str());
        return;
    }
    if (entry.shape == Shape::Real) {
        if (obs_data_item_gettype(item) != OBS_DATA_NUMBER) return;
        data->SetFloat(key.name, static_cast<float>(obs_data_item_get_double(item)));
        return;
    }
    long long value = 0;
    // ItemInt takes booleans as well as numbers, so a switch that OBS stored as true arrives as 1.
    if (ItemInt(item, &value)) SetElementInt(data, key.name, value, entry.shape);
}

// Set in the font object that the keys were written into: the object the
// font picker (or anyone else) sets has no such mark.
constexpr const char* kFontMark = "fromKeys";

obs_rules::FontStyle StyleOfKeys(obs_data_t* settings)
{
    return {obs_data_get_bool(settings, "bold"), obs_data_get_bool(settings, "italic"),
            obs_data_get_bool(settings, "underline")};
}

bool FontObjectMatches(obs_data_t* settings, obs_data_t* font)
{
    const char* face = obs_data_get_string(font, "face");
    const char* key = obs_data_get_string(settings, "font");
    return std::string(face != nullptr ? face : "") == std::string(key != nullptr ? key : "") &&
           obs_data_get_int(font, "size") == obs_data_get_int(settings, "fontSize") &&
           obs_data_get_int(font, "flags") == obs_rules::FontFlags(StyleOfKeys(settings));
}

// The font object from font, fontSize, bold, italic and underline, marked.
void WriteFontObject(obs_data_t* settings)
{
    const OBSDataAutoRelease font(obs_data_create());
    obs_data_set_string(font, "face", obs_data_get_string(settings, "font"));
    obs_data_set_int(font, "size", obs_data_get_int(settings, "fontSize"));
    obs_data_set_int(font, "flags", obs_rules::FontFlags(StyleOfKeys(settings)));
    obs_data_set_bool(font, kFontMark, true);
    obs_data_set_obj(settings, kFontPropertyKey, font);
}

}  // namespace

void CopyToElement(obs_data_t* settings, XElement* data)
{
    if (settings == nullptr || data == nullptr) return;
    for (const obs_rules::ObsKey& entry : obs_rules::ObsKeys()) CopyKey(settings, data, entry);
}

void CopyToObsData(XElement* data, obs_data_t* settings)
{
    if (settings == nullptr || data == nullptr) return;
    for (const obs_rules::ObsKey& entry : obs_rules::ObsKeys()) {
        const settings::Key& key = *entry.key;
        if (!XElementAccess::HasKey(data, key.name)) continue;
        const std::string name = Utf8(key.name);
        if (key.messageType == settings::ValueType::String) {
            obs_data_set_string(settings, name.c_str(), Utf8(data->GetString(key.name, TEXT(""))).c_str());
        } else if (entry.shape == Shape::Real) {
            obs_data_set_double(settings, name.c_str(), data->GetFloat(key.name));
        } else if (entry.shape == Shape::Switch) {
            obs_data_set_bool(settings, name.c_str(), data->GetInt(key.name) != 0);
        } else if (entry.shape == Shape::Colour) {
            const auto colour = static_cast<std::uint32_t>(data->GetInt(key.name));
            obs_data_set_int(settings, name.c_str(), obs_rules::SwapRedBlue(colour));
        } else {
            obs_data_set_int(settings, name.c_str(), data->GetInt(key.name));
        }
    }

    WriteFontObject(settings);
}

void SetObsDefaults(obs_data_t* settings)
{
    for (const obs_rules::ObsKey& entry : obs_rules::ObsKeys()) {
        const settings::Key& key = *entry.key;
        const obs_rules::DialogValue value = obs_rules::DialogDefault(key);
        if (!value.present) continue;
        const std::string name = Utf8(key.name);
        if (value.text != nullptr) {
            obs_data_set_default_string(settings, name.c_str(), Utf8(value.text).c_str());
        } else if (entry.shape == Shape::Switch) {
            obs_data_set_default_bool(settings, name.c_str(), value.number != 0);
        } else if (entry.shape == Shape::Colour) {
            obs_data_set_default_int(settings, name.c_str(),
                                     obs_rules::SwapRedBlue(static_cast<std::uint32_t>(value.number)));
        } else {
            obs_data_set_default_int(settings, name.c_str(), value.number);
        }
    }
    const OBSDataAutoRelease font(obs_data_create());
    obs_data_set_string(font, "face", obs_data_get_string(settings, "font"));
    obs_data_set_int(font, "size", obs_data_get_int(settings, "fontSize"));
    obs_data_set_int(font, "flags", 0);
    obs_data_set_default_obj(settings, kFontPropertyKey, font);
    obs_data_set_default_bool(settings, obs_rules::kFollowLineKey, true);
}

bool SyncFontObject(obs_data_t* settings)
{
    if (settings == nullptr) return false;
    if (obs_data_has_user_value(settings, kFontPropertyKey)) {
        const OBSDataAutoRelease font(obs_data_get_obj(settings, kFontPropertyKey));
        if (font.Get() != nullptr && !obs_data_get_bool(font, kFontMark)) {
            ApplyFontObject(settings);
            WriteFontObject(settings);
            return true;
        }
        if (font.Get() != nullptr && FontObjectMatches(settings, font)) return false;
    }
    WriteFontObject(settings);
    return true;
}

void ApplyFontObject(obs_data_t* settings)
{
    const OBSDataAutoRelease font(obs_data_get_obj(settings, kFontPropertyKey));
    // Without a font object the separate keys stay as they are.
    if (font.Get() == nullptr) return;
    const char* face = obs_data_get_string(font, "face");
    // An empty face or a size of 0 or less keeps the previous setting, so a half-filled font
    // object can't blank the name.
    if (face != nullptr && face[0] != '\0') obs_data_set_string(settings, "font", face);
    const long long size = obs_data_get_int(font, "size");
    if (size > 0) obs_data_set_int(settings, "fontSize", size);
    // Flags have no such guard: if the object lacks them they read as 0, and all three style
    // switches are written either way.
    const obs_rules::FontStyle style =
        obs_rules::StyleFromFlags(static_cast<int>(obs_data_get_int(font, "flags")));
    obs_data_set_bool(settings, "bold", style.bold);
    obs_data_set_bool(settings, "italic", style.italic);
    obs_data_set_bool(settings, "underline", style.underline);
}

}  // namespace mirovan_obs
