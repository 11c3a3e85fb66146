#include "source/render_worker.h"

#include <deque>
#include <thread>
#include <utility>

#include "gfx/drawing_port.h"

// The one worker thread, shared by every source: its font caches stay warm
// from one source's render to the next, and from one source to the next one
// made. It runs from the first source on until the plug-in unloads (or the
// process ends: the object's destruction joins it).
class RenderWorker {
public:
    static RenderWorker& Instance()
    {
        static RenderWorker worker;
        return worker;
    }
    ~RenderWorker() { Shutdown(); }

    void OpenSlot()
    {
        const std::scoped_lock lifecycle(lifecycleMutex);
        StartLocked();
    }
    void Shutdown()
    {
        const std::scoped_lock lifecycle(lifecycleMutex);
        StopLocked();
    }
    void WaitUntilIdle()
    {
        std::unique_lock lock(queueMutex);
        drained.wait(lock, [this] { return !accepting || (queue.empty() && !serving); });
    }
    bool Running()
    {
        const std::scoped_lock lock(queueMutex);
        return accepting;
    }

    // Under the slot's lock. False when the worker does not run.
    bool Queue(std::shared_ptr<RenderSlot> slot)
    {
        const std::scoped_lock lock(queueMutex);
        if (!accepting) return false;
        queue.push_back(std::move(slot));
        wake.notify_one();
        return true;
    }

private:
    // The platform's port is made first, so that it is still there should
    // the process end while a source (and so the worker) lives.
    RenderWorker() { (void)gfx::DefaultPort(); }

    void StartLocked()
    {
        if (thread.joinable()) return;
        {
            const std::scoped_lock lock(queueMutex);
            stopping = false;
            accepting = true;
        }
        try {
            thread = std::thread([this] { Run(); });
        } catch (...) {
            const std::scoped_lock lock(queueMutex);
            accepting = false;
            throw;
        }
    }

    void StopLocked()
    {
        if (!thread.joinable()) return;
        {
            const std::scoped_lock lock(queueMutex);
            stopping = true;
            accepting = false;
            wake.notify_all();
            drained.notify_all();
        }
        thread.join();
        // What was still queued will not be rendered: its waiters go free.
        std::deque<std::shared_ptr<RenderSlot>> left;
        {
            const std::scoped_lock lock(queueMutex);
            left.swap(queue);
        }
        for (const std::shared_ptr<RenderSlot>& slot : left) {
            std::unique_ptr<RenderSlot::RenderInput> dropped;
            std::vector<std::unique_ptr<RenderedImage>> spent;
            const std::scoped_lock lock(slot->mutex);
            dropped = std::move(slot->pending);
            spent.swap(slot->spent);
            slot->queued = false;
            slot->idle.notify_all();
        }
    }

    void Run()
    {
        // What a first render would load (the fonts of the fallback, the
        // colour emoji), loaded now into this thread's caches.
        try {
            gfx::ActivePort().PrepareThread();
        } catch (...) {
        }
        for (;;) {
            std::shared_ptr<RenderSlot> slot;
            {
                std::unique_lock lock(queueMutex);
                serving = false;
                drained.notify_all();
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping) return;
                slot = std::move(queue.front());
                queue.pop_front();
                serving = true;
            }
            Serve(*slot);
            slot.reset();
        }
    }

    static void Serve(RenderSlot& slot)
    {
        std::unique_ptr<RenderSlot::RenderInput> input;
        std::vector<std::unique_ptr<RenderedImage>> spent;
        {
            const std::scoped_lock lock(slot.mutex);
            slot.queued = false;
            spent.swap(slot.spent);
            if (!slot.closed && slot.pending != nullptr) {
                input = std::move(slot.pending);
                slot.rendering = true;
            }
        }
        spent.clear();
        if (input == nullptr) return;

        std::unique_ptr<RenderedImage> image;
        try {
            image = slot.render(*input);
        } catch (...) {
            // Nothing is shown of a render that failed; the last image stays.
            image.reset();
        }
        input.reset();

        std::unique_ptr<RenderedImage> replaced;
        {
            const std::scoped_lock lock(slot.mutex);
            slot.rendering = false;
            if (!slot.closed && image != nullptr) {
                replaced = std::move(slot.finished);
                slot.finished = std::move(image);
            }
            if (!slot.closed && (slot.pending != nullptr || !slot.spent.empty())) slot.QueueLocked();
            slot.idle.notify_all();
        }
        // `replaced`, and `image` of a closed slot, are freed here, unlocked.
    }

    std::mutex lifecycleMutex;
    std::thread thread;

    std::mutex queueMutex;
    std::condition_variable wake;
    std::condition_variable drained;  // the queue is empty and nothing is served
    bool serving = false;
    std::deque<std::shared_ptr<RenderSlot>> queue;
    bool accepting = false;
    bool stopping = false;
};

std::shared_ptr<RenderSlot> RenderSlot::Open(Renderer render)
{
    auto slot = std::make_shared<RenderSlot>(render);
    RenderWorker::Instance().OpenSlot();
    return slot;
}

void RenderSlot::Close()
{
    std::unique_ptr<RenderInput> dropped;
    std::unique_ptr<RenderedImage> unshown;
    std::vector<std::unique_ptr<RenderedImage>> unfreed;
    {
        const std::scoped_lock lock(mutex);
        if (closed) return;
        closed = true;
        dropped = std::move(pending);
        unshown = std::move(finished);
        unfreed.swap(spent);
        idle.notify_all();
    }
}

void RenderSlot::Submit(RenderInput input)
{
    auto next = std::make_unique<RenderInput>(std::move(input));
    std::unique_ptr<RenderInput> superseded;
    const std::scoped_lock lock(mutex);
    if (closed) return;
    superseded = std::move(pending);
    pending = std::move(next);
    // A render under way hands the slot back to the worker when it is done.
    if (!rendering) QueueLocked();
}

std::unique_ptr<RenderedImage> RenderSlot::Take()
{
    const std::scoped_lock lock(mutex);
    return std::move(finished);
}

void RenderSlot::Recycle(std::unique_ptr<RenderedImage> spentImage)
{
    if (spentImage == nullptr) return;
    const std::scoped_lock lock(mutex);
    if (closed) return;  // freed here, as the slot's images are
    spent.push_back(std::move(spentImage));
    if (!rendering) QueueLocked();
}

void RenderSlot::Wait()
{
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return closed || (pending == nullptr && !rendering); });
}

void RenderSlot::QueueLocked()
{
    if (queued) return;
    if (RenderWorker::Instance().Queue(shared_from_this())) {
        queued = true;
        return;
    }
    // No worker (the plug-in was unloaded): nothing will be rendered.
    pending.reset();
    spent.clear();
    idle.notify_all();
}

namespace render_worker {

void Shutdown()
{
    RenderWorker::Instance().Shutdown();
}

bool Running()
{
    return RenderWorker::Instance().Running();
}

void WaitUntilIdle()
{
    RenderWorker::Instance().WaitUntilIdle();
}

}  // namespace render_worker
