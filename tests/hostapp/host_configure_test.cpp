// `mirovan-host configure` end to end: the component's form script stands in
// for the user at the settings form.
#include <gtest/gtest.h>

#include "host/obsapi.h"
#include "platform/obsapi/xconfig.h"
#include "tests/hostapp/host_process.h"
#include "tests/hostapp/test_scene.h"

namespace hosttest {
namespace {

// Runs the host's configure command on a test scene and checks the exit code, the printed lines
// and the scene file left on disk. Configure writes the scene and a form script into the test's
// own host folder and then starts the process; only after that can Ticker reopen the saved file
// and look up the source's element. Tests that expect no change compare the file's text with
// TestScene() instead. GoogleTest builds a new fixture for each test, so no folder or script
// carries over.
class HostConfigureTest : public ::testing::Test {
protected:
    HostRun Configure(const std::string& formScript)
    {
        WriteText(scene, TestScene());
        WriteText(host.ComponentFolder() / "form-script.txt", formScript);
        return host.Run({"configure", scene.string(), "点歌台"});
    }

    // The saved scene's element of the ticker, or null.
    XElement* Ticker()
    {
        // The casts need WCHAR to be 16 bits wide, as char16_t is.
        if (!saved.Open(reinterpret_cast<const WCHAR*>(scene.u16string().c_str()))) return nullptr;
        return saved.GetRootElement()
            ->GetElement(TEXT("scene"))
            ->GetElement(TEXT("sources"))
            ->GetElement(reinterpret_cast<const WCHAR*>(u"点歌台"));
    }

    static std::u16string Text(XElement* e, const char16_t* key)
    {
        // A null result becomes "(none)", because a string can't be built from a null pointer.
        const WCHAR* v = e->GetString(reinterpret_cast<const WCHAR*>(key), nullptr);
        return v ? std::u16string(reinterpret_cast<const char16_t*>(v)) : u"(none)";
    }

    // Declared first because the initializer of scene calls host.Path(); it is also destroyed
    // last, after saved.
    HostFolder host{HostFolder::Contents::WithPlugin};
    std::filesystem::path scene = host.Path() / "test.xconfig";
    XConfig saved;
};

TEST_F(HostConfigureTest, AcceptedFormWritesSettingsAndBaseSize)
{
    const HostRun run = Configure("102 room_id|4242\n101 fontSize|48\n103 color|16711680\nresult 0\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("configure \"点歌台\": accepted (cx "), std::string::npos) << run.out;
    XElement* ticker = Ticker();
    ASSERT_NE(ticker, nullptr);
    XElement* data = ticker->GetElement(TEXT("data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Text(data, u"room_id"), u"4242");
    EXPECT_EQ(data->GetInt(TEXT("fontSize")), 48);
    // 16711680 is 0x00FF0000; with alpha 255 it is 0xFFFF0000, negative as a signed 32-bit int,
    // hence the cast.
    EXPECT_EQ(static_cast<std::uint32_t>(data->GetInt(TEXT("color"))), 0xFFFF0000u)
        << "colours are made opaque";
    // The measured base size, at least the font's height, copied to the box.
    const float cx = data->GetFloat(TEXT("baseSizeCX"));
    const float cy = data->GetFloat(TEXT("baseSizeCY"));
    EXPECT_GE(cx, 32.0f);
    EXPECT_GE(cy, 48.0f);
    EXPECT_EQ(ticker->GetFloat(TEXT("cx")), cx);
    EXPECT_EQ(ticker->GetFloat(TEXT("cy")), cy);
}

TEST_F(HostConfigureTest, RefusedFormSavesNothing)
{
    // The script sends a setting before it says "not accepted": the plug-in
    // takes it into the tree, and the host leaves the file as it was.
    const HostRun run = Configure("102 room_id|9\nresult 1\n");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.out.find("configure \"点歌台\": not accepted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not saved: " + scene.string() + " is unchanged"), std::string::npos) << run.out;
    // The refusal reads "not saved: " with a colon, so this search for "saved " and the path does
    // not match it.
    EXPECT_EQ(run.out.find("saved " + scene.string()), std::string::npos) << run.out;
    EXPECT_EQ(ReadText(scene), TestScene());
}

TEST_F(HostConfigureTest, WithoutADisplayTheReasonIsPrinted)
{
    WriteText(scene, TestScene());
    const HostRun run = host.Run({"configure", scene.string(), "点歌台"}, {"DISPLAY="});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("configure \"点歌台\": not accepted"), std::string::npos) << run.out;
    const std::string reason = "MirovanMusicBLL: Settings form not shown: no display (DISPLAY is not set).";
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    // The first and last match are at the same position only if the text occurs once; the check
    // above rules out that both are npos.
    EXPECT_EQ(run.err.find(reason), run.err.rfind(reason)) << "said once: " << run.err;
    EXPECT_EQ(ReadText(scene), TestScene());
}

TEST_F(HostConfigureTest, FailedFormShowsTheMessageBox)
{
    const HostRun run = Configure("result 7\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.err.find("message box: 发生错误,设置失败，请检查插件文件是否损坏"), std::string::npos)
        << run.err;
    EXPECT_NE(ReadText(host.Path() / "mirovan-host.log").find("message box: 发生错误"), std::string::npos);
}

}  // namespace
}  // namespace hosttest
