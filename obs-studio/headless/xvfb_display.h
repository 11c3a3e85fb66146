// A private X server for one test process: Xvfb on a display it picks itself
// (-displayfd), stopped by its process id when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace obs_headless {

class XvfbDisplay {
public:
    XvfbDisplay(int width = 1280, int height = 800);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Running() const { return pid > 0 && !name.empty(); }
    // ":N", also put into DISPLAY.
    const std::string& Name() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

}  // namespace obs_headless
