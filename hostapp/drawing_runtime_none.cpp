// Cairo and Pango need no process-wide start.
#include "hostapp/drawing_runtime.h"

DrawingRuntime::DrawingRuntime() : started(true) {}

DrawingRuntime::~DrawingRuntime() = default;
