// A drawing port whose next render stops at its image until the test lets it
// go: what the plug-in does meanwhile shows whether anything waits for a
// render.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "gfx/drawing_port.h"

namespace test {

class HeldRenderPort final : public gfx::Port {
public:
    explicit HeldRenderPort(gfx::Port& inner) : inner(inner) {}

    // The next image asked for (the render after its measurement) waits in
    // CreateImage until Release.
    void HoldNextRender()
    {
        const std::scoped_lock lock(mutex);
        armed = true;
        held = false;
        released = false;
    }
    bool WaitUntilHeld(std::chrono::seconds deadline)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, deadline, [this] { return held; });
    }
    void Release()
    {
        const std::scoped_lock lock(mutex);
        released = true;
        changed.notify_all();
    }

    std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW& d) override { return inner.CreateGdiFont(d); }
    std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont& f) override
    {
        return inner.CreateFontFromGdiFont(f);
    }
    std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW& d) override
    {
        return inner.CreateFontFromLogfont(d);
    }
    std::unique_ptr<gfx::StringFormat> CreateStringFormat() override { return inner.CreateStringFormat(); }
    std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override
    {
        return inner.CreateMeasuringGraphics();
    }
    std::unique_ptr<gfx::Image> CreateImage(int width, int height) override
    {
        {
            std::unique_lock lock(mutex);
            if (armed) {
                armed = false;
                held = true;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
            }
        }
        return inner.CreateImage(width, height);
    }
    std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode fillMode) override
    {
        return inner.CreatePath(fillMode);
    }

private:
    gfx::Port& inner;
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool held = false;
    bool released = false;
};

}  // namespace test
