// Our render timed as the render worker does it, apart from libobs's headers
// (whose names clash with the host's class library).
#pragma once

#include <string>
#include <vector>

namespace bench_obs {

struct RenderTimes {
    double median = 0;  // microseconds
    double p90 = 0;
};

// Renders each text (UTF-8) once, in turn, on a thread of its own prepared as
// the worker prepares its thread, in that font and size, outlined 2 px black
// or plain; the first `warmUp` renders are not counted.
RenderTimes TimeWorkerRenders(const std::vector<std::string>& texts, bool outline, const char* font,
                              int fontSize, int warmUp);

}  // namespace bench_obs
