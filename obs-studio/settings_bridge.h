// The source's settings between OBS's obs_data and the plug-in's "data"
// element, key by key as obs_rules describes them. The caller holds the
// plug-in's state lock (the element is shared with the notification window).
#pragma once

#include "obs-studio/host_api.h"

namespace mirovan_obs {

// The font property's key: an object of face, size and style flags that the
// dialog edits and that stands for font, fontSize, bold, italic, underline.
inline constexpr const char* kFontPropertyKey = "obs_font";

// Every key OBS has a value for (its own or a default) into the element. A
// key OBS has nothing for (the base size before it is measured) is left out.
void CopyToElement(obs_data_t* settings, XElement* data);

// Every key the element holds into OBS's settings, and the font object.
void CopyToObsData(XElement* data, obs_data_t* settings);

// The defaults of the dialog.
void SetObsDefaults(obs_data_t* settings);

// font, fontSize, bold, italic and underline from the font object, when the
// settings hold one.
void ApplyFontObject(obs_data_t* settings);

// Makes the font object and the keys agree, both ways: a font object that
// someone set (the dialog's font picker, obs-websocket) gives the keys its
// values; otherwise the keys, which may have been set on their own, are
// written into the font object, so that the dialog shows them. True when
// the settings changed.
bool SyncFontObject(obs_data_t* settings);

}  // namespace mirovan_obs
