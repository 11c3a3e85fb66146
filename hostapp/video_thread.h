// The video thread: at the frame rate, asks every source to apply its
// pending changes, draws the backdrop and the sources into the frame buffer,
// and writes the frames asked for as PNG files.
//
// Sources render off this thread. A frame that is written waits for the
// renders its sources have pending and takes their images, so that the same
// run writes the same frames; every other frame comes at its time with what
// is finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostapp/rendered_source.h"
#include "platform/obsapi/software_graphics.h"

struct VideoPlan {
    double fps = 30.0;
    long frames = 1;
    std::filesystem::path outDir;  // empty: no frame files
    long every = 1;                // write frames every, 2 * every, ...
    // Keep a copy of each source's last drawn texture (for the texture
    // pictures written at the end); a live run that writes none skips the
    // copy, which for the largest textures costs more than the frame.
    bool keepTextures = true;
    // Each blocks until one source's pending renders have finished (the
    // plug-ins' WaitForPendingRenders); used only for frames written.
    std::vector<void (*)(ImageSource*)> waitForRenders;
};

class VideoThread {
public:
    // `sources` and `backdrop` (may be null) must outlive the thread; nobody
    // else touches them, nor the graphics, until Join returns.
    VideoThread(SoftwareGraphics& graphics, std::vector<RenderedSource>& sources, Texture* backdrop,
                VideoPlan plan);
    ~VideoThread();
    VideoThread(const VideoThread&) = delete;
    VideoThread& operator=(const VideoThread&) = delete;

    // Call on the thread that then waits in PumpMessagesUntil(Finished): the
    // end wakes its message loop.
    void Start();
    // Ends the frames early: the thread finishes after the frame it is on.
    void Stop();
    bool Finished() const { return finished.load(std::memory_order_acquire); }
    void Join();

    // After Join.
    long FramesRendered() const { return framesRendered; }
    long FramesWritten() const { return framesWritten; }
    const std::string& Error() const { return error; }  // empty when all went well
    // The longest time one frame's work took, and the most a frame began
    // after it was due (seconds; for benchmarks).
    double LongestFrame() const { return longestFrame; }
    double LatestStart() const { return latestStart; }
    // Of the frame's work: the longest the sources' refresh (hand-over and
    // upload) took, and the longest the drawing (clear, backdrop, sprites).
    double LongestRefresh() const { return longestRefresh; }
    double LongestDrawing() const { return longestDrawing; }

private:
    void Run();
    // `settle`: wait for the sources' renders and take their images first.
    void RenderFrame(bool settle);
    bool WriteFrame(long number);

    SoftwareGraphics& graphics;
    std::vector<RenderedSource>& sources;
    Texture* backdrop;
    VideoPlan plan;
    std::thread thread;
    std::atomic<bool> finished{false};
    // Stop's request, and the wait between frames that it cuts short.
    std::mutex stopMutex;
    std::condition_variable stopRequested;
    bool stopping = false;
    DWORD loopThread = 0;
    long framesRendered = 0;
    long framesWritten = 0;
    double longestFrame = 0.0;
    double latestStart = 0.0;
    double longestRefresh = 0.0;
    double longestDrawing = 0.0;
    std::string error;
};
