// The render worker: sources' images are rendered on a thread of their own,
// never on the thread that draws the scene.
//
// The hand-over, all of it:
// - Each source owns a RenderSlot, shared with the worker. On the drawing
//   thread ApplyPendingChanges copies what a render needs (a RenderInput)
//   under the state lock and Submits the copy. The slot keeps one input, the
//   newest not yet begun: inputs that arrive while a render is under way are
//   coalesced into one next render, and an input replaced before its render
//   began is never rendered.
// - The worker takes a slot's input under the slot's lock and renders it
//   with no lock held, through the drawing port only (never the host's
//   graphics, never managed code), into an image of its own. The finished
//   image goes into the slot under the lock; one not yet taken is replaced
//   (newest wins) and freed by the worker.
// - At its next tick the drawing thread Takes the finished image, a pointer
//   swap under the slot's lock, uploads it and gives it back (Recycle): the
//   worker frees it, so that no large image is freed on the drawing thread.
//   With no finished image the last upload stays. The drawing thread never
//   waits for a render.
// - Wait, for frame writers only, blocks until the slot has no input left
//   and no render under way.
// - A source that goes Closes its slot: its input and images are dropped, and
//   a render under way for it finishes and is thrown away; nothing of the
//   source itself is touched, and the closing does not wait. The worker
//   thread starts with the first slot, loading what a first render would
//   otherwise load, and runs, its caches warm, until the plug-in unloads
//   (Shutdown), which stops and joins it after at most the render under way.
//   A slot left open after Shutdown renders nothing, and Wait returns at once
//   for it; a slot opened later starts the worker again.
//
// Locks: the state lock, then a slot's lock, then the worker's queue lock,
// never the other way round; the worker's start and stop have a lock of their
// own, taken before any of these and never on the drawing thread. The worker
// never takes the state lock and holds no lock while it renders.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "source/mirovan_music_image.h"

// The pixels of one render, in the drawing port's image layout.
struct RenderedImage {
    std::unique_ptr<gfx::Image> image;  // owns the pixels
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

class RenderSlot : public std::enable_shared_from_this<RenderSlot> {
public:
    using RenderInput = MirovanMusicImage::RenderInput;
    using Renderer = std::unique_ptr<RenderedImage> (*)(const RenderInput& input);

    // A slot for a new source, rendering with `render` on the worker, which
    // starts when it does not run.
    static std::shared_ptr<RenderSlot> Open(Renderer render);
    // Drops what the slot holds and returns at once.
    void Close();

    // Any thread; returns at once.
    void Submit(RenderInput input);
    // The newest finished image not yet taken, or null. Returns at once.
    std::unique_ptr<RenderedImage> Take();
    // An image taken and uploaded, given back to be freed on the worker.
    void Recycle(std::unique_ptr<RenderedImage> spent);
    // Until no input is left and no render is under way.
    void Wait();

    explicit RenderSlot(Renderer render) : render(render) {}

private:
    friend class RenderWorker;

    // Hands the slot to the worker unless it is queued already. Under `mutex`.
    void QueueLocked();

    const Renderer render;
    std::mutex mutex;
    std::condition_variable idle;
    std::unique_ptr<RenderInput> pending;
    std::unique_ptr<RenderedImage> finished;
    std::vector<std::unique_ptr<RenderedImage>> spent;
    bool queued = false;
    bool rendering = false;
    bool closed = false;
};

namespace render_worker {

// Stops and joins the worker thread, if it runs: the plug-in's unloading.
// A slot opened later starts it again.
void Shutdown();

// Whether the worker thread runs now (for tests).
bool Running();

// Until the worker has nothing queued and nothing under way, also for slots
// already closed: a test's drawing port must outlive the renders it serves.
void WaitUntilIdle();

}  // namespace render_worker
