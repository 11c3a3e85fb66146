// The drawing library's process-wide start and shut-down. The host starts it
// before it loads any plug-in, as the classic host does for GDI+ on Windows;
// plug-ins rely on it being ready and never start it themselves.
#pragma once

class DrawingRuntime {
public:
    DrawingRuntime();
    ~DrawingRuntime();
    DrawingRuntime(const DrawingRuntime&) = delete;
    DrawingRuntime& operator=(const DrawingRuntime&) = delete;

    bool Started() const { return started; }

private:
    bool started = false;
    [[maybe_unused]] unsigned long long token = 0;  // GDI+ only
};
