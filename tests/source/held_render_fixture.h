// A source fixture whose drawing port can hold a render at its image, and
// steps run beside the held render on threads of their own: whether each
// finishes meanwhile shows whether anything waits for the render.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/source/held_render_port.h"
#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace test {

// Generous: each step takes microseconds when nothing waits for a render.
inline constexpr std::chrono::seconds kHeldRenderDeadline{10};

class HeldRenderFixture : public SourceFixture {
protected:
    fake::PortScript script;
    fake::Port fakePort{script};
    HeldRenderPort port{fakePort};
    gfx::ScopedPort scoped{port};

    // Runs the step on a thread of its own; true when it finished within the
    // deadline. A step that does not is joined once the render is let go.
    bool FinishesMeanwhile(const std::function<void()>& step)
    {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        steps.emplace_back([step, finished] {
            step();
            finished->store(true);
        });
        const auto until = std::chrono::steady_clock::now() + kHeldRenderDeadline;
        while (!finished->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return finished->load();
    }
    void JoinSteps()
    {
        for (std::thread& t : steps) t.join();
        steps.clear();
    }

    std::vector<std::thread> steps;
};

}  // namespace test
