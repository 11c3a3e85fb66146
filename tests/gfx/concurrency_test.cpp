/*
 * Renders four face and style combinations one after another on the main thread, then repeats each
 * on a thread of its own, six rounds apiece and all four at once. The sequential pass ends before
 * any thread starts, so its pictures are the reference. The main thread compares sizes and pixels
 * only after joining the workers, which themselves just render and store.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

namespace {

using gfxtest::Logfont;
using gfxtest::Picture;

// One whole render as the text source makes it: font, measure, image, plain
// text or an outlined path.
Picture Render(const char16_t* face, bool outlined)
{
    gfx::Port& port = gfx::ActivePort();
    auto gdiFont = port.CreateGdiFont(Logfont(face, 36, FW_BOLD));
    auto font = port.CreateFontFromGdiFont(*gdiFont);
    auto format = gfxtest::TextFormat();
    const char16_t* text = u"正在播放: 晴天 - 周杰伦";
    gfx::RectF box;
    port.CreateMeasuringGraphics()->MeasureString(text, -1, font.get(), {}, format.get(), &box);
    // The casts drop the fraction and the 4 extra pixels more than make up for it: a box 300.7
    // wide gives an image 304 wide.
    auto image = port.CreateImage(static_cast<int>(box.width) + 4, static_cast<int>(box.height) + 4);
    gfx::Graphics& canvas = image->Canvas();
    canvas.Clear(0x80102030);
    canvas.SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    canvas.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
    if (outlined) {
        auto path = port.CreatePath(gfx::FillMode::Alternate);
        path->AddString(text, -1, *font, {1, 1, box.width, box.height}, *format);
        // The stroke goes down first so that the fill covers its inner half.
        canvas.DrawPath({0xFF000000, 2, gfx::LineJoin::Round}, *path->Clone());
        canvas.FillPath({0xFFFFFFFF}, *path);
    } else {
        canvas.DrawString(text, -1, font.get(), box, format.get(), {0xFFFFFFFF});
    }
    return gfxtest::Finish(*image);
}

TEST(Concurrency, ThreadsRenderAtOnceAndGetTheSamePictures)
{
    struct Job {
        const char16_t* face;
        bool outlined;
    };
    const std::vector<Job> jobs{{u"宋体", false}, {u"微软雅黑", true}, {u"Arial", false}, {u"Arial", true}};
    std::vector<Picture> expected;
    for (const Job& job : jobs) {
        expected.push_back(Render(job.face, job.outlined));
    }
    constexpr int kRounds = 6;
    // Sized before any thread starts: each thread appends only to its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<Picture>> results(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, j] {
            for (int round = 0; round < kRounds; ++round) {
                results[j].push_back(Render(jobs[j].face, jobs[j].outlined));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        ASSERT_EQ(results[j].size(), static_cast<std::size_t>(kRounds));
        for (const Picture& picture : results[j]) {
            EXPECT_EQ(picture.width, expected[j].width);
            EXPECT_EQ(picture.Differences(expected[j]), 0u) << "job " << j;
        }
    }
}

}  // namespace
