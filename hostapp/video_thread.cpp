#include "hostapp/video_thread.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "hostapp/message_pump.h"
#include "hostapp/output_files.h"
#include "hostapp/png_writer.h"

VideoThread::VideoThread(SoftwareGraphics& graphics, std::vector<RenderedSource>& sources, Texture* backdrop,
                         VideoPlan plan)
    : graphics(graphics), sources(sources), backdrop(backdrop), plan(std::move(plan))
{
}

VideoThread::~VideoThread()
{
    // Waits for the remaining frames unless Stop was called; destroying a joinable std::thread
    // would end the process.
    Join();
}

void VideoThread::Start()
{
    // The thread that starts the video waits for its end in its message loop.
    loopThread = GetCurrentThreadId();
    // Before the thread exists, so that the queue is ready even if the frames end at once.
    PrepareMessageQueue();
    thread = std::thread([this] { Run(); });
}

void VideoThread::Stop()
{
    // Under the lock, so the request can't slip in between the waiter's test and its sleep.
    std::lock_guard lock(stopMutex);
    stopping = true;
    stopRequested.notify_all();
}

void VideoThread::Join()
{
    if (thread.joinable()) thread.join();
}

void VideoThread::Run()
{
    try {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const std::chrono::duration<double> period(1.0 / plan.fps);
        for (long frame = 1; frame <= plan.frames; ++frame) {
            {
                std::unique_lock lock(stopMutex);
                const auto due = start + std::chrono::duration_cast<Clock::duration>(period * (frame - 1));
                if (stopRequested.wait_until(lock, due, [this] { return stopping; })) break;
            }
            const auto began = Clock::now();
            const auto due = start + std::chrono::duration_cast<Clock::duration>(period * (frame - 1));
            latestStart = std::max(latestStart, std::chrono::duration<double>(began - due).count());
            const bool written = !plan.outDir.empty() && frame % plan.every == 0;
            RenderFrame(written);
            ++framesRendered;
            longestFrame =
                std::max(longestFrame, std::chrono::duration<double>(Clock::now() - began).count());
            if (written && !WriteFrame(frame)) break;
        }
    } catch (const std::exception& e) {
        error = std::string("the video thread stopped: ") + e.what();
    } catch (...) {
        error = "the video thread stopped on an unknown exception";
    }
    finished.store(true, std::memory_order_release);
    WakeMessageLoop(loopThread);
}

void VideoThread::RenderFrame(bool settle)
{
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const float seconds = static_cast<float>(1.0 / plan.fps);
    for (RenderedSource& s : sources) {
        s.source->Advance(seconds);
        s.source->ApplyPendingChanges();
    }
    if (settle && !plan.waitForRenders.empty()) {
        // What the frame shows is what the sources were asked for above. A
        // change that arrives meanwhile is the next frame's.
        for (RenderedSource& s : sources) {
            for (auto wait : plan.waitForRenders) wait(s.source);
            s.source->ApplyPendingChanges();
        }
    }
    const auto refreshed = Clock::now();
    if (!settle)
        longestRefresh = std::max(longestRefresh, std::chrono::duration<double>(refreshed - began).count());
    graphics.ClearFrame(0xFF000000);
    if (backdrop != nullptr) {
        graphics.DrawSprite(backdrop, 0xFFFFFFFF, 0.0f, 0.0f, static_cast<float>(graphics.FrameWidth()),
                            static_cast<float>(graphics.FrameHeight()));
    }
    for (RenderedSource& s : sources) {
        const UINT before = graphics.DrawnSprites();
        s.source->Draw(s.pos, s.size);
        if (plan.keepTextures && graphics.DrawnSprites() != before)
            RememberDrawnTexture(s, graphics, graphics.LastSprite().texture);
    }
    longestDrawing = std::max(longestDrawing, std::chrono::duration<double>(Clock::now() - refreshed).count());
}

bool VideoThread::WriteFrame(long number)
{
    std::string failure;
    if (!WritePng(plan.outDir / FrameFileName(number), graphics.FrameWidth(), graphics.FrameHeight(),
                  graphics.FramePixels(), &failure)) {
        error = failure;
        return false;
    }
    ++framesWritten;
    return true;
}
