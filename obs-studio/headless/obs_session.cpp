#include "obs-studio/headless/obs_session.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <obs-nix-platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace obs_headless {

// A position outside the frame gives all zeros, so the helpers below may be handed a box that runs
// over the edge.
Rgba Frame::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // Rows are packed without padding, 4 bytes a pixel: at width 640, pixel (2, 1) starts at (640
    // + 2) * 4 = 2568.
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

namespace {

// Alpha is ignored and the limit is inclusive: with tolerance 5, a channel of 250 matches 255 but
// 249 does not.
bool Near(Rgba p, Rgba c, int tolerance)
{
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
           std::abs(p.b - c.b) <= tolerance;
}

}  // namespace

// The part of a box outside the frame reads as black, so it is counted when the colour sought is
// near black.
int CountNear(const Frame& frame, const Box& box, Rgba colour, int tolerance)
{
    int count = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            if (Near(frame.At(x, y), colour, tolerance)) ++count;
    return count;
}

Box BoundsOfNear(const Frame& frame, const Box& box, Rgba colour, int tolerance)
{
    // The edges start inverted so that the first match sets all four; right still at -1 afterwards
    // means no match.
    int left = box.x + box.width, top = box.y + box.height, right = -1, bottom = -1;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            if (Near(frame.At(x, y), colour, tolerance)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {box.x, box.y, 0, 0};
    // Both edges are inclusive, hence the + 1: matches from x = 10 to x = 14 give a width of 5.
    return {left, top, right - left + 1, bottom - top + 1};
}

// Alpha is compared separately because Near leaves it out. A box without area compares as equal if
// the frame sizes agree.
bool SamePixels(const Frame& a, const Frame& b, const Box& box, int tolerance)
{
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            if (!Near(a.At(x, y), b.At(x, y), tolerance) || std::abs(a.At(x, y).a - b.At(x, y).a) > tolerance)
                return false;
    return true;
}

bool WritePng(const Frame& frame, const std::string& path)
{
    if (frame.Empty()) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const Rgba p = frame.At(x, y);
            // Opaque: the output has no meaningful alpha.
            const std::uint32_t argb = 0xFF000000u | std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
            // Cairo's ARGB32 is a 32-bit value in native byte order, and its rows can be padded,
            // so the address goes by the stride.
            std::memcpy(out + y * stride + x * 4, &argb, 4);
        }
    // Cairo must be told that its pixels were changed directly before it uses the surface again.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

Frame ReadPng(const std::string& path)
{
    Frame frame;
    // On failure Cairo returns an error surface, not null, so the status check and the destroy
    // below work on both paths.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        frame.width = cairo_image_surface_get_width(surface);
        frame.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                std::uint32_t argb;
                std::memcpy(&argb, data + y * stride + x * 4, 4);
                const unsigned a = argb >> 24;
                // Cairo's pixels are premultiplied.
                const auto channel = [a](unsigned c) {
                    // Undoes the premultiplication with rounding: c = 64 at a = 128 gives (16320 +
                    // 64) / 128 = 128. Zero alpha would divide by zero, so it gives 0.
                    return static_cast<std::uint8_t>(a ? (c * 255 + a / 2) / a : 0);
                };
                std::uint8_t* p = frame.rgba.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
                p[0] = channel((argb >> 16) & 0xFF);
                p[1] = channel((argb >> 8) & 0xFF);
                p[2] = channel(argb & 0xFF);
                p[3] = static_cast<std::uint8_t>(a);
            }
        frame.serial = 1;
    }
    cairo_surface_destroy(surface);
    return frame;
}

// A failing step returns early with started still false, and the destructor releases whatever was
// set up. The log handler comes first so that start-up messages are kept too.
ObsSession::ObsSession(std::uint32_t width, std::uint32_t height, std::uint32_t fps)
    : width(width), height(height)
{
    base_set_log_handler(OnLog, this);
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    // The platform and display have to be set before obs_startup, which uses them.
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    if (!obs_startup("en-US", nullptr, nullptr)) return;

    obs_video_info video = {};
    video.graphics_module = "libobs-opengl";
    video.fps_num = fps;
    video.fps_den = 1;
    video.base_width = width;
    video.base_height = height;
    video.output_width = width;
    video.output_height = height;
    video.output_format = VIDEO_FORMAT_BGRA;
    video.adapter = 0;
    video.gpu_conversion = true;
    video.colorspace = VIDEO_CS_709;
    video.range = VIDEO_RANGE_FULL;
    video.scale_type = OBS_SCALE_BICUBIC;
    if (obs_reset_video(&video) != OBS_VIDEO_SUCCESS) return;

    video_scale_info conversion = {};
    // The output is BGRA; this conversion makes libobs deliver RGBA, which OnFrame can copy
    // unchanged.
    conversion.format = VIDEO_FORMAT_RGBA;
    conversion.width = width;
    conversion.height = height;
    conversion.range = VIDEO_RANGE_FULL;
    conversion.colorspace = VIDEO_CS_709;
    // Frames may arrive on another thread from here on, before the constructor returns.
    obs_add_raw_video_callback(&conversion, OnFrame, this);
    capturing = true;
    started = true;
}

ObsSession::~ObsSession()
{
    Shutdown();
    // Detached last, because libobs still logs into this object while it shuts down.
    base_set_log_handler(nullptr, nullptr);
}

// Each step has its own guard, so a second call or a half-finished start is handled. Callbacks
// stop before libobs does, and the display closes only after libobs has finished with it.
void ObsSession::Shutdown()
{
    if (capturing) {
        obs_remove_raw_video_callback(OnFrame, this);
        capturing = false;
    }
    if (obs_initialized()) obs_shutdown();
    if (display != nullptr) {
        XCloseDisplay(static_cast<Display*>(display));
        display = nullptr;
    }
    started = false;
}

void ObsSession::OnLog(int level, const char* format, va_list args, void* param)
{
    char line[8192];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    std::fprintf(stderr, "%s: %s\n",
                 level <= LOG_ERROR     ? "error"
                 : level <= LOG_WARNING ? "warning"
                 : level <= LOG_INFO    ? "info"
                                        : "debug",
                 line);
    auto* self = static_cast<ObsSession*>(param);
    std::lock_guard lock(self->mutex);
    self->log.emplace_back(line);
    self->levels.push_back(level);
    self->changed.notify_all();
}

// Taken before an action and passed to WaitForLog as `from`, this leaves out older lines.
std::size_t ObsSession::LogSize()
{
    std::lock_guard lock(mutex);
    return log.size();
}

bool ObsSession::WaitForLog(const std::string& text, std::chrono::milliseconds timeout, std::size_t from)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex);
    // Kept across wake-ups, so each line is searched once; new frames wake this loop too.
    std::size_t seen = from;
    while (true) {
        for (; seen < log.size(); ++seen)
            if (log[seen].find(text) != std::string::npos) return true;
        if (changed.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
}

std::vector<std::string> ObsSession::LogLines()
{
    std::lock_guard lock(mutex);
    return log;
}

std::vector<int> ObsSession::LogLevels()
{
    std::lock_guard lock(mutex);
    return levels;
}

// `error` is written only on failure and must not be null.
bool ObsSession::LoadModule(const std::string& library, const std::string& dataFolder, std::string* error)
{
    obs_module_t* module = nullptr;
    const int opened = obs_open_module(&module, library.c_str(), dataFolder.c_str());
    if (opened != MODULE_SUCCESS) {
        *error = "obs_open_module " + library + " gave " + std::to_string(opened);
        return false;
    }
    if (!obs_init_module(module)) {
        *error = "obs_init_module " + library + " failed";
        return false;
    }
    return true;
}

void ObsSession::OnFrame(void* param, struct video_data* frame)
{
    auto* self = static_cast<ObsSession*>(param);
    std::lock_guard lock(self->mutex);
    Frame& latest = self->latest;
    latest.width = static_cast<int>(self->width);
    latest.height = static_cast<int>(self->height);
    // Allocates for the first frame; later ones have the same size and reuse the buffer.
    latest.rgba.resize(std::size_t{self->width} * self->height * 4);
    for (std::uint32_t y = 0; y < self->height; ++y)
        std::memcpy(latest.rgba.data() + std::size_t{y} * self->width * 4,
                    frame->data[0] + std::size_t{y} * frame->linesize[0], std::size_t{self->width} * 4);
    // The first frame gets serial 1, so WaitFor's default `after` of 0 accepts it.
    ++latest.serial;
    self->changed.notify_all();
}

Frame ObsSession::Latest()
{
    std::lock_guard lock(mutex);
    return latest;
}

Frame ObsSession::WaitFor(const std::function<bool(const Frame&)>& done, std::chrono::milliseconds timeout,
                          std::uint64_t after)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex);
    while (true) {
        if (latest.serial > after && !latest.Empty()) {
            Frame copy = latest;
            // `done` runs unlocked on a copy, so it can be slow or call Latest without blocking
            // OnFrame. Frames arriving meanwhile overwrite each other, so it may not see every
            // one.
            lock.unlock();
            if (done(copy)) return copy;
            lock.lock();
            after = copy.serial;
        }
        // After a timeout the result may be empty, old or already rejected, so callers must check
        // it, for instance by its serial.
        if (changed.wait_until(lock, deadline) == std::cv_status::timeout) return latest;
    }
}

}  // namespace obs_headless
