// libobs, headless, for one test process: the X11/EGL platform on the
// process's X server, OpenGL video of a given size, the output read back as
// RGBA frames, and modules opened one by one (obs_load_all_modules would
// load the frontend's too).
#pragma once

#include <obs.h>

#include <chrono>
#include <cstdarg>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace obs_headless {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::uint64_t serial = 0;  // counts the frames read back
    std::vector<std::uint8_t> rgba;

    Rgba At(int x, int y) const;
    bool Empty() const { return rgba.empty(); }
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of the box whose colour is within `tolerance` of (r, g, b) on every
// channel.
int CountNear(const Frame& frame, const Box& box, Rgba colour, int tolerance);
// The smallest box around those pixels (width 0 when there are none).
Box BoundsOfNear(const Frame& frame, const Box& box, Rgba colour, int tolerance);
// The same pixels in both frames (same size), within `tolerance`.
bool SamePixels(const Frame& a, const Frame& b, const Box& box, int tolerance);
bool WritePng(const Frame& frame, const std::string& path);
// A PNG file as straight-alpha RGBA; empty when it can't be read.
Frame ReadPng(const std::string& path);

class ObsSession {
public:
    ObsSession(std::uint32_t width, std::uint32_t height, std::uint32_t fps = 30);
    ~ObsSession();
    ObsSession(const ObsSession&) = delete;
    ObsSession& operator=(const ObsSession&) = delete;

    bool Started() const { return started; }

    // Opens and initialises a module; false (with the reason in `error`) on failure.
    bool LoadModule(const std::string& library, const std::string& dataFolder, std::string* error);

    // The latest frame read back.
    Frame Latest();
    // Waits (up to `timeout`) for a frame newer than `after` that `done`
    // accepts; returns the last frame seen either way.
    Frame WaitFor(const std::function<bool(const Frame&)>& done, std::chrono::milliseconds timeout,
                  std::uint64_t after = 0);

    // Waits (up to `timeout`) for a line of libobs's log that holds `text`,
    // among the lines from number `from` on.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout, std::size_t from = 0);
    std::size_t LogSize();
    std::vector<std::string> LogLines();
    // The level (LOG_DEBUG … LOG_ERROR) of each line, in the same order.
    std::vector<int> LogLevels();

    // Stops the output and shuts libobs down (also done by the destructor).
    void Shutdown();

private:
    static void OnFrame(void* param, struct video_data* frame);
    static void OnLog(int level, const char* format, va_list args, void* param);

    bool started = false;
    bool capturing = false;
    void* display = nullptr;  // the Xlib Display
    std::uint32_t width;
    std::uint32_t height;
    std::mutex mutex;
    std::condition_variable changed;
    Frame latest;
    std::vector<std::string> log;
    std::vector<int> levels;
};

}  // namespace obs_headless
