// The plug-in library opened by path, as the host opens it, with the real
// managed runtime. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/obsapi/host_services.h"
#include "platform/obsapi/xconfig.h"
#include "tests/support/text.h"

namespace fs = std::filesystem;
using test::Utf8;

namespace {

// Records the textures the plug-in asks for.
class RecordingGraphics final : public GraphicsSystem {
public:
    // Copies the pixels, so a test can read them after the caller's buffer is gone. Rows are taken
    // as tightly packed at 4 bytes a pixel: 2 by 3 pixels are 24 bytes.
    class RecordedTexture final : public Texture {
    public:
        RecordedTexture(UINT w, UINT h, const void* data)
            : w(w),
              h(h),
              pixels(static_cast<const std::uint8_t*>(data),
                     static_cast<const std::uint8_t*>(data) + w * h * 4)
        {
        }
        // Replaces the pixels at the same size and ignores the pitch. It adds nothing to `sizes`,
        // which counts created textures only.
        void SetImage(const void* data, int, UINT) override
        {
            pixels.assign(static_cast<const std::uint8_t*>(data),
                          static_cast<const std::uint8_t*>(data) + w * h * 4);
        }
        UINT Width() const override { return w; }
        UINT Height() const override { return h; }
        UINT w, h;
        std::vector<std::uint8_t> pixels;  // B G R A
    };
    // Returns a plain pointer and keeps another in `last`, which does not own the texture and must
    // not be read once it has been deleted.
    Texture* CreateTexture(UINT w, UINT h, int, const void* data, bool, bool) override
    {
        sizes.emplace_back(w, h);
        last = new RecordedTexture(w, h, data);
        return last;
    }
    RecordedTexture* last = nullptr;
    void DrawSprite(Texture*, DWORD, float, float, float, float) override {}
    std::vector<std::pair<UINT, UINT>> sizes;
};

class PluginEndToEnd : public ::testing::Test {
protected:
    enum class Component { Real, Journal, None };

    // Builds a fresh host folder and makes it current; call it before Open, whose library path is
    // relative. Either component is copied under the same file name, so the plug-in finds it
    // without knowing which one it got.
    void LayOut(Component component, bool withJson)
    {
        previous = fs::current_path();
        // The process id keeps cases that run at the same time in separate folders; the removal
        // below clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("mirovan-e2e-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        const fs::path componentDir = folder / "plugins" / "MirovanMusic";
        fs::create_directories(componentDir);
        fs::copy_file(PLUGIN_LIBRARY, folder / "plugins" / "MirovanMusic.so");
        if (component == Component::Real)
            fs::copy_file(fs::path(REAL_COMPONENT_DIR) / "MirovanMusicBLL.dll",
                          componentDir / "MirovanMusicBLL.dll");
        if (component == Component::Journal)
            fs::copy_file(JOURNAL_COMPONENT, componentDir / "MirovanMusicBLL.dll");
        if (withJson) fs::copy_file(JSON_LIBRARY, componentDir / "Newtonsoft.Json.dll");
        fs::current_path(folder);
    }

    void Open()
    {
        previousGS = GS;
        GS = &graphics;
        module = LoadLibraryW(TEXT("plugins\\MirovanMusic.so"));
        ASSERT_NE(module, nullptr);
        loadPlugin = reinterpret_cast<bool (*)()>(GetProcAddress(module, "LoadPlugin"));
        unloadPlugin = reinterpret_cast<void (*)()>(GetProcAddress(module, "UnloadPlugin"));
        waitForRenders =
            reinterpret_cast<void (*)(ImageSource*)>(GetProcAddress(module, "WaitForPendingRenders"));
        ASSERT_NE(waitForRenders, nullptr);
        ASSERT_NE(loadPlugin, nullptr);
        ASSERT_NE(unloadPlugin, nullptr);
        ASSERT_NE(GetProcAddress(module, "GetPluginName"), nullptr);
        ASSERT_NE(GetProcAddress(module, "GetPluginDescription"), nullptr);
    }

    // Also runs when LayOut or Open stopped early, hence the checks. The old directory is restored
    // before the folder is removed, so the process does not stay in a deleted one.
    void TearDown() override
    {
        if (module != nullptr) FreeLibrary(module);
        if (previousGS != nullptr) GS = previousGS;
        if (!previous.empty()) fs::current_path(previous);
        fs::remove_all(folder);
    }

    // The UI thread dispatches messages until the condition holds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        MSG msg;
        while (std::chrono::steady_clock::now() < deadline) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            // Tested once the queue is empty, so the condition sees the effect of the messages
            // just dispatched.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Matches a part anywhere in any captured line, so a short text such as "31" needs the log
    // cleared beforehand.
    static bool LogHas(const std::string& part)
    {
        for (const std::u16string& line : CapturedLog())
            if (Utf8(line.c_str()).find(part) != std::string::npos) return true;
        return false;
    }

    // Reads the whole file on each call; a missing file gives an empty list.
    std::vector<std::string> Journal()
    {
        std::ifstream in(folder / "plugins" / "MirovanMusic" / "journal.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Returns null until loadPlugin has registered the class. The caller deletes the source.
    ImageSource* CreateSource(XElement* data)
    {
        SourceClassRecord record;
        if (!FindSourceClass(TEXT("MirovanTV点歌插件"), &record) || record.createProc == nullptr)
            return nullptr;
        return record.createProc(data);
    }

    RecordingGraphics graphics;
    GraphicsSystem* previousGS = nullptr;
    fs::path previous, folder;
    HMODULE module = nullptr;
    bool (*loadPlugin)() = nullptr;
    void (*unloadPlugin)() = nullptr;
    void (*waitForRenders)(ImageSource*) = nullptr;

    // A refresh as the host's frame writer does it: the changes handed to
    // the render worker, its renders waited for, the image uploaded.
    void Refresh(ImageSource* source) const
    {
        source->ApplyPendingChanges();
        waitForRenders(source);
        source->ApplyPendingChanges();
    }
};

TEST_F(PluginEndToEnd, TheComponentReceivesItsCommandsInOrderAndNotifiesBack)
{
    LayOut(Component::Journal, true);
    Open();
    ClearRecordedMessageBoxes();
    ResetColorControl();
    ASSERT_TRUE(loadPlugin());
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    // The library's own module, as its entry point was given it.
    EXPECT_EQ(ColorControlCalls(), 1u);
    EXPECT_EQ(ColorControlModule(), module);
    HWND window =
        FindWindowW(TEXT("MirovanMusic Message-Only-Window"), TEXT("MirovanMusic Message-Only-Window"));
    ASSERT_NE(window, nullptr);

    XConfig scene;
    XElement* data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
    data->SetString(TEXT("room_id"), TEXT("10086"));
    ImageSource* source = CreateSource(data);
    ASSERT_NE(source, nullptr);

    source->StartComponent();
    // The component's own thread sends a line, a setting and a log line.
    ASSERT_TRUE(PumpUntil([] { return LogHas("sent from thread"); }));
    EXPECT_TRUE(LogHas("100%"));
    EXPECT_EQ(data->GetInt(TEXT("fontSize")), 30);

    Refresh(source);
    ASSERT_EQ(graphics.sizes.size(), 1u);
    EXPECT_GT(graphics.sizes[0].first, 200u);  // the song line, not the hint's empty texture
    EXPECT_LT(graphics.sizes[0].second, 40u);  // rendered at the new size 30

    source->StopComponent();
    delete source;
    unloadPlugin();

    const std::vector<std::string> journal = Journal();
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[0],
              "init:" + std::to_string(static_cast<int>(reinterpret_cast<std::uintptr_t>(window))));
    EXPECT_EQ(journal[1].rfind("Set:10086{|}宋体{|}", 0), 0u);
    EXPECT_EQ(journal[2], "start");
    EXPECT_EQ(journal[3], "stop");
    EXPECT_EQ(journal[4], "quit");
    EXPECT_EQ(FindWindowW(TEXT("MirovanMusic Message-Only-Window"), nullptr), nullptr);
}

TEST_F(PluginEndToEnd, MissingComponentFilesAreReportedAndStartUpGoesOn)
{
    LayOut(Component::None, true);
    Open();
    ClearRecordedMessageBoxes();
    EXPECT_TRUE(loadPlugin());
    const std::vector<MessageBoxRecord> boxes = RecordedMessageBoxes();
    // Must stay an ASSERT, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text.c_str()).rfind("错误码126，", 0), 0u);
    // The source class is registered although the component could not be found.
    EXPECT_EQ(RegisteredSourceClasses().size(), 1u);
    unloadPlugin();
}

TEST_F(PluginEndToEnd, MissingJsonLibraryIsReportedAndStartUpGoesOn)
{
    // Here the component is in place and only the JSON library is absent; the message then carries
    // 125 instead of the 126 of the case above.
    LayOut(Component::Real, false);
    Open();
    ClearRecordedMessageBoxes();
    EXPECT_TRUE(loadPlugin());
    const std::vector<MessageBoxRecord> boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text.c_str()).rfind("错误码125，", 0), 0u);
    unloadPlugin();
}

TEST_F(PluginEndToEnd, TheRealComponentTakesTheSettingsMessage)
{
    LayOut(Component::Real, true);
    Open();
    ClearRecordedMessageBoxes();
    ASSERT_TRUE(loadPlugin());
    EXPECT_TRUE(RecordedMessageBoxes().empty());

    // A room number holding the separator makes a message of 31 fields: the
    // component says so in the host's log.
    XConfig scene;
    XElement* data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
    // The extra separator splits the first field in two, which makes 31 fields out of 30.
    data->SetString(TEXT("room_id"), TEXT("1{|}2"));
    ImageSource* source = CreateSource(data);
    ASSERT_NE(source, nullptr);
    // Earlier lines could hold "31" by chance, so the log is emptied before the message goes out.
    ClearCapturedLog();
    source->StartComponent();
    EXPECT_TRUE(PumpUntil([] { return LogHas("31"); }));
    source->StopComponent();
    delete source;
    unloadPlugin();
}

TEST_F(PluginEndToEnd, TheFormsSettingsLandInTheConfiguredSourceWhileAnotherRenders)
{
    LayOut(Component::Real, true);
    std::ofstream(folder / "plugins" / "MirovanMusic" / "form-script.txt")
        << "101 fontSize|30\n103 color|16711680\nresult 0\n";
    Open();
    ASSERT_TRUE(loadPlugin());
    SourceClassRecord record;
    ASSERT_TRUE(FindSourceClass(TEXT("MirovanTV点歌插件"), &record));

    XConfig scene;
    XElement* configured = scene.GetRootElement()->CreateElement(TEXT("configured"));
    XElement* configuredData = configured->CreateElement(TEXT("data"));
    XElement* otherData = scene.GetRootElement()->CreateElement(TEXT("other"))->CreateElement(TEXT("data"));
    ImageSource* configuredSource = record.createProc(configuredData);
    ImageSource* other = record.createProc(otherData);
    ASSERT_NE(configuredSource, nullptr);
    ASSERT_NE(other, nullptr);

    // The video thread keeps refreshing the other source meanwhile.
    std::atomic<bool> stop{false};
    std::thread video([&] {
        while (!stop) {
            other->ApplyPendingChanges();
            other->Draw(Vect2{0, 0}, Vect2{32, 32});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool accepted = record.configProc(configured);
    stop = true;
    video.join();

    ASSERT_TRUE(accepted);
    EXPECT_EQ(configuredData->GetInt(TEXT("fontSize")), 30);
    EXPECT_EQ(static_cast<UINT>(configuredData->GetInt(TEXT("color"))), 0xFFFF0000u);
    EXPECT_EQ(otherData->GetInt(TEXT("fontSize"), -1), -1);
    EXPECT_EQ(otherData->GetInt(TEXT("color"), -1), -1);
    EXPECT_GT(configured->GetFloat(TEXT("cx")), 32.0f);
    EXPECT_EQ(configured->GetFloat(TEXT("cx")), configuredData->GetFloat(TEXT("baseSizeCX")));
    EXPECT_EQ(configured->GetFloat(TEXT("cy")), configuredData->GetFloat(TEXT("baseSizeCY")));

    // The next render of the configured source uses the new size and colour.
    graphics.last = nullptr;
    Refresh(configuredSource);
    ASSERT_NE(graphics.last, nullptr);
    EXPECT_LT(graphics.last->h, 40u);
    int red = 0, otherInk = 0;
    for (size_t i = 0; i + 3 < graphics.last->pixels.size(); i += 4) {
        const std::uint8_t* p = &graphics.last->pixels[i];
        if (p[3] < 128) continue;
        if (p[2] > 200 && p[1] < 60 && p[0] < 60)
            ++red;
        else
            ++otherInk;
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(otherInk, 0);

    delete other;
    delete configuredSource;
    unloadPlugin();
}

}  // namespace

// The host's UI thread starts the plug-in and then stops taking messages; the
// host shuts the plug-in down from another thread, frees the library and
// loads it again. The library stayed (its window did), and the second
// start-up reaches the component as the first did.
TEST_F(PluginEndToEnd, AfterAShutDownWhoseWindowStayedTheLibraryStartsAgain)
{
    LayOut(Component::Journal, true);
    Open();
    ClearRecordedMessageBoxes();
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, carryOn = false;
    HWND first = nullptr;
    std::thread ui([&] {
        const bool ok = loadPlugin();
        std::unique_lock lock(mutex);
        started = true;
        first = ok ? FindWindowW(TEXT("MirovanMusic Message-Only-Window"), nullptr) : nullptr;
        changed.notify_all();
        changed.wait(lock, [&] { return carryOn; });
    });
    struct CarryOnAtEnd {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& carryOn;
        std::thread& ui;
        ~CarryOnAtEnd()
        {
            {
                std::lock_guard lock(mutex);
                carryOn = true;
                changed.notify_all();
            }
            ui.join();
        }
    } carryOnAtEnd{mutex, changed, carryOn, ui};
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    ASSERT_NE(first, nullptr);

    ClearCapturedLog();
    unloadPlugin();
    ASSERT_TRUE(LogHas("stays loaded"));
    ASSERT_TRUE(IsWindow(first));
    ASSERT_TRUE(FreeLibrary(module));
    module = nullptr;
    // The host forgets the source type of a plug-in it unloaded.
    ClearRegisteredSourceClasses();
    Open();

    EXPECT_TRUE(loadPlugin());
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_EQ(RegisteredSourceClasses().size(), 1u);
    const std::vector<std::string> announced = Journal();
    ASSERT_EQ(announced.size(), 3u);
    ASSERT_EQ(announced[2].rfind("init:", 0), 0u);
    // Window handles fit in 32 bits.
    const HWND second =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(announced[2].substr(5))));
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(GetWindowThreadProcessId(second, nullptr), GetCurrentThreadId()) << "a window of its own";
    unloadPlugin();
    EXPECT_FALSE(IsWindow(second));

    const std::string firstHandle = std::to_string(static_cast<int>(reinterpret_cast<std::uintptr_t>(first)));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"init:" + firstHandle, "quit", announced[2], "quit"}));
}
