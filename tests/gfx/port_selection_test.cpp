/*
 * Checks that a scoped override replaces the active port and that leaving the scope brings back
 * the one before it, not simply the default. Ports are compared by address, so the stub's
 * factories can all return null and are never called.
 */
#include <gtest/gtest.h>

#include "gfx/drawing_port.h"

namespace {

// A port that has nothing: only its identity matters here.
class EmptyPort final : public gfx::Port {
public:
    std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW&) override { return nullptr; }
    std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont&) override { return nullptr; }
    std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW&) override { return nullptr; }
    std::unique_ptr<gfx::StringFormat> CreateStringFormat() override { return nullptr; }
    std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override { return nullptr; }
    std::unique_ptr<gfx::Image> CreateImage(int, int) override { return nullptr; }
    std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode) override { return nullptr; }
};

TEST(PortSelection, BackendIsActiveUntilATestPutsAnotherInPlace)
{
    EXPECT_EQ(&gfx::ActivePort(), &gfx::DefaultPort());
    EmptyPort outer;
    EmptyPort inner;
    {
        // The two overrides are nested in blocks because their destructors do the restoring: the
        // inner block's end must reveal the outer port, and the outer block's end the default.
        gfx::ScopedPort useOuter(outer);
        EXPECT_EQ(&gfx::ActivePort(), &outer);
        {
            gfx::ScopedPort useInner(inner);
            EXPECT_EQ(&gfx::ActivePort(), &inner);
        }
        EXPECT_EQ(&gfx::ActivePort(), &outer);
    }
    EXPECT_EQ(&gfx::ActivePort(), &gfx::DefaultPort());
}

}  // namespace
