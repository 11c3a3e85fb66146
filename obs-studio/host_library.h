// The rest of the host's class library over libobs: Log and AppWarning go to
// OBS's log, message boxes to the log and to whoever shows them on screen,
// the locale's strings come from the module's data/locale/*.ini, and API
// keeps the source class the plug-in registers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "obs-studio/host_api.h"
#include "platform/obsapi/wide_string.h"

namespace mirovan_obs {

struct SourceClass {
    WideString className;
    WideString displayName;
    OBSCREATEPROC create = nullptr;
    OBSCONFIGPROC configure = nullptr;
};

// The class the plug-in registered last, if any.
std::optional<SourceClass> RegisteredSourceClass();
void ForgetRegisteredSourceClass();

// Who shows a message box's text (UTF-8) on screen; null: the log only.
// Called on the thread that raised the box; it must not wait for the user.
using MessagePresenter = std::function<void(const std::string& text)>;
void SetMessagePresenter(MessagePresenter presenter);

// While held, message boxes are logged but kept from the presenter; the
// module shows the start-up's messages as one box.
void HoldMessageBoxes();
// Ends the hold and gives the messages kept meanwhile, in order.
std::vector<std::string> ReleaseMessageBoxes();
// Shows a text (UTF-8) as a message box: logged, then to the presenter.
void PresentMessage(const std::string& text);

// UTF-16 to UTF-8, as OBS takes text.
std::string Utf8(const WCHAR* text);

}  // namespace mirovan_obs
