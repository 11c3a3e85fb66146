// InitColorControl readies nothing visible here; it records the module it was
// given, for the stand-in host and the tests. Safe from any thread.
#pragma once

#include "host/obsapi.h"

// The module of the latest call, null before the first.
OBSAPI HINSTANCE ColorControlModule();
OBSAPI unsigned ColorControlCalls();
OBSAPI void ResetColorControl();
