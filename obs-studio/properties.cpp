#include "obs-studio/properties.h"

#include <string>

#include "obs-studio/host_library.h"
#include "obs-studio/settings_bridge.h"
#include "obs-studio/settings_rules.h"
#include "obs-studio/size_rules.h"

namespace mirovan_obs {
namespace {

using obs_rules::Group;
using obs_rules::Shape;

// The dialog's text for a key: "MirovanMusic.<key>" in data/locale/*.ini.
const char* Text(const std::string& key)
{
    return obs_module_text(("MirovanMusic." + key).c_str());
}

struct GroupInfo {
    Group group;
    const char* name;
};

// The order here is the order of the boxes in the dialog, and a key whose group is not listed gets
// no control. The name serves as the property's id and ends its label key: "line" leads to
// "MirovanMusic.group.line".
constexpr GroupInfo kGroups[] = {
    {Group::Display, "display"}, {Group::Outline, "outline_group"}, {Group::Requests, "requests"},
    {Group::Line, "line"},       {Group::Commands, "commands"},
};

void AddKey(obs_properties_t* group, const obs_rules::ObsKey& entry)
{
    const std::string name = Utf8(entry.key->name);
    const char* label = Text(name);
    switch (entry.shape) {
        case Shape::Text:
            obs_properties_add_text(group, name.c_str(), label, OBS_TEXT_DEFAULT);
            break;
        case Shape::LongText:
            obs_properties_add_text(group, name.c_str(), label, OBS_TEXT_MULTILINE);
            break;
        case Shape::Number:
            // Both range and name decide: 0 to 100 with "Opacity" in the name gives a slider,
            // while 0 to 255, or 0 to 100 under another name, gives a number box.
            if (entry.maximum <= 100 && entry.minimum >= 0 && name.find("Opacity") != std::string::npos) {
                obs_properties_add_int_slider(group, name.c_str(), label, entry.minimum, entry.maximum, 1);
            } else {
                obs_properties_add_int(group, name.c_str(), label, entry.minimum, entry.maximum, 1);
            }
            break;
        case Shape::Switch:
            obs_properties_add_bool(group, name.c_str(), label);
            break;
        case Shape::Colour:
            obs_properties_add_color(group, name.c_str(), label);
            break;
        case Shape::Choice: {
            obs_property_t* list = obs_properties_add_list(group, name.c_str(), label, OBS_COMBO_TYPE_LIST,
                                                           OBS_COMBO_FORMAT_INT);
            obs_property_list_add_int(list, Text(name + ".0"), 0);
            obs_property_list_add_int(list, Text(name + ".1"), 1);
            obs_property_list_add_int(list, Text(name + ".2"), 2);
            break;
        }
        case Shape::View: {
            obs_property_t* list = obs_properties_add_list(group, name.c_str(), label, OBS_COMBO_TYPE_LIST,
                                                           OBS_COMBO_FORMAT_STRING);
            // The view's own name is what gets stored; the translated text is just its label, so
            // saved settings don't depend on the language.
            for (const char* view : obs_rules::ViewNames())
                obs_property_list_add_string(list, Text(name + "." + view), view);
            break;
        }
        case Shape::Real:
            // Such a key has no control in the dialog, though the settings bridge still copies its
            // value.
            break;
    }
}

// Called when the dialog opens (for every property) and when the font
// picker changes the font: only a font the picker set is taken; opening the
// dialog leaves the keys as they are.
bool FontChanged(obs_properties_t*, obs_property_t*, obs_data_t* settings)
{
    try {
        SyncFontObject(settings);
    } catch (...) {
    }
    return false;
}

}  // namespace

obs_properties_t* MakeProperties(obs_property_clicked_t openForm, void* data)
{
    obs_properties_t* properties = obs_properties_create();
    if (openForm != nullptr)
        obs_properties_add_button2(properties, "open_form", Text("open_form"), openForm, data);

    for (const GroupInfo& info : kGroups) {
        obs_properties_t* group = obs_properties_create();
        if (info.group == Group::Display) {
            obs_property_t* font = obs_properties_add_font(group, kFontPropertyKey, Text("font"));
            obs_property_set_modified_callback(font, FontChanged);
            obs_properties_add_bool(group, obs_rules::kFollowLineKey, Text(obs_rules::kFollowLineKey));
        }
        for (const obs_rules::ObsKey& entry : obs_rules::ObsKeys()) {
            if (entry.group == info.group) AddKey(group, entry);
        }
        obs_properties_add_group(properties, info.name, Text(std::string("group.") + info.name),
                                 OBS_GROUP_NORMAL, group);
    }
    return properties;
}

}  // namespace mirovan_obs
