// The source's properties dialog: every setting of the plug-in in groups,
// with the module's locale texts, and a button that opens the component's
// own form.
#pragma once

#include "obs-studio/host_api.h"

namespace mirovan_obs {

// `openForm` (with `data` as its argument) is the button's callback; without
// one there is no button.
obs_properties_t* MakeProperties(obs_property_clicked_t openForm, void* data);

}  // namespace mirovan_obs
