// The settings message ("Set:" and 30 fields joined by "{|}") sent to the
// managed component before "start" and "ShowForm".
#pragma once

#include "host/obsapi.h"

// The message for that "data" element, each field read with its SendSettings
// default. No other effect.
String FormatSettingsMessage(XElement* data);

// Builds the message from SettingsElement, sends it when the runtime host is
// present, then sets SettingsChanged and TextChanged. Does nothing at all when
// there is no settings element.
void SendSettings();
