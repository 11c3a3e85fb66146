#include "tests/obs-studio/held_render.h"

#include <cairo.h>
#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace obs_test {
namespace {

struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool held = false;
    bool released = true;
    std::thread::id tester;
};

Hold& TheHold()
{
    static Hold hold;
    return hold;
}

void HoldHere(cairo_format_t format, int width, int height)
{
    if (format != CAIRO_FORMAT_ARGB32 || (width <= 1 && height <= 1)) return;
    Hold& hold = TheHold();
    std::unique_lock lock(hold.mutex);
    if (!hold.armed || std::this_thread::get_id() == hold.tester) return;
    hold.armed = false;
    hold.held = true;
    hold.changed.notify_all();
    hold.changed.wait(lock, [&hold] { return hold.released; });
}

}  // namespace

HeldRender::HeldRender()
{
    Hold& hold = TheHold();
    const std::scoped_lock lock(hold.mutex);
    hold.armed = true;
    hold.held = false;
    hold.released = false;
    hold.tester = std::this_thread::get_id();
}

HeldRender::~HeldRender()
{
    Release();
}

bool HeldRender::WaitUntilHeld(std::chrono::milliseconds timeout)
{
    Hold& hold = TheHold();
    std::unique_lock lock(hold.mutex);
    return hold.changed.wait_for(lock, timeout, [&hold] { return hold.held; });
}

void HeldRender::Release()
{
    Hold& hold = TheHold();
    const std::scoped_lock lock(hold.mutex);
    hold.armed = false;
    hold.released = true;
    hold.changed.notify_all();
}

}  // namespace obs_test

// Cairo's function, as the program's own: see the header.
extern "C" cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height)
{
    using Create = cairo_surface_t* (*)(cairo_format_t, int, int);
    static const auto cairo = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "cairo_image_surface_create"));
    obs_test::HoldHere(format, width, height);
    return cairo(format, width, height);
}
