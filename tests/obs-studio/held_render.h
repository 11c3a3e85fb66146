// A render of the module held at its image until the test lets it go.
//
// The test program defines Cairo's cairo_image_surface_create itself and
// exports it: the module, which libobs opens after the program, finds that
// definition before Cairo's, and it passes every call on to Cairo's own.
// While a HeldRender is armed, the first call from another thread than the
// one that armed it, for a colour image larger than a pixel (a render's
// image, after its measurement), waits there until Release. Whatever thread
// renders is held: the render worker, or OBS's graphics thread should the
// render run there.
#pragma once

#include <chrono>

namespace obs_test {

class HeldRender {
public:
    // Arms the hold for this thread's test.
    HeldRender();
    // Lets a held render go and disarms the hold.
    ~HeldRender();
    HeldRender(const HeldRender&) = delete;
    HeldRender& operator=(const HeldRender&) = delete;

    // Until a render is held; false when none was within `timeout`.
    bool WaitUntilHeld(std::chrono::milliseconds timeout);
    void Release();
};

}  // namespace obs_test
