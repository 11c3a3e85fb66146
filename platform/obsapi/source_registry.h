// The host's `API`: it records each source class a plug-in registers, for the
// stand-in host (which creates and configures sources through the callbacks)
// and for the tests. Registrations are kept in order, repeats included; a
// registration with a null class name is refused with a warning in the log.
// Safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"

struct SourceClassRecord {
    WideString className;
    WideString displayName;
    OBSCREATEPROC createProc = nullptr;
    OBSCONFIGPROC configProc = nullptr;
};

OBSAPI std::vector<SourceClassRecord> RegisteredSourceClasses();
// The latest registration of that class name, if any.
OBSAPI bool FindSourceClass(const WCHAR* className, SourceClassRecord* found);
OBSAPI void ClearRegisteredSourceClasses();
