// MirovanMusic.dll loaded as the host loads it, under Wine without a .NET
// runtime of its own: mscoree.dll is there and hands out the meta host and the
// runtime information, but no runtime host. Start-up must end with message 128
// and false, after the messages for missing component files; shut-down must
// cope with what start-up left.
//
// The program lies in a host folder: plugins\MirovanMusic.dll beside the
// component's folder plugins\MirovanMusic, OBSApi.dll beside the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <metahost.h>

#include <string>
#include <vector>

#include "bridge/clr_identifiers.h"
#include "platform/obsapi/message_boxes.h"
#include "platform/obsapi/source_registry.h"

namespace {

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// The value of an environment variable, or "".
std::wstring Environment(const wchar_t* name)
{
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 64);
    return length > 0 && length < 64 ? value : L"";
}

bool MscoreeAbsent()
{
    return Environment(L"MIROVAN_MSCOREE") == L"absent";
}

// The plug-in library, loaded for one test and freed after it.
class PluginLibrary {
public:
    PluginLibrary() : module(LoadLibraryW((ProgramFolder() + L"\\plugins\\MirovanMusic.dll").c_str())) {}
    ~PluginLibrary()
    {
        if (module != nullptr) FreeLibrary(module);
    }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Loaded() const { return module != nullptr; }
    bool LoadPlugin() { return Export<bool (*)()>("LoadPlugin")(); }
    void UnloadPlugin() { Export<void (*)()>("UnloadPlugin")(); }
    const wchar_t* GetPluginName() { return Export<const wchar_t* (*)()>("GetPluginName")(); }
    const wchar_t* GetPluginDescription() { return Export<const wchar_t* (*)()>("GetPluginDescription")(); }

    template <typename Function>
    Function Export(const char* name)
    {
        FARPROC found = GetProcAddress(module, name);
        EXPECT_NE(found, nullptr) << name << " is not exported";
        return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
    }

private:
    HMODULE module;
};

// A folder of its own as the current directory for one test, holding the
// component files asked for; the program's folder and the current directory
// are restored after it.
class HostFolder {
public:
    HostFolder(bool withComponent, bool withJson)
    {
        wchar_t previousDir[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, previousDir);
        previous = previousDir;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"mirovan-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64());
        const std::wstring component = folder + L"\\plugins\\MirovanMusic";
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"\\plugins").c_str(), nullptr);
        CreateDirectoryW(component.c_str(), nullptr);
        const std::wstring source = ProgramFolder() + L"\\plugins\\MirovanMusic\\";
        if (withComponent) Copy(source, component, L"MirovanMusicBLL.dll");
        if (withJson) Copy(source, component, L"Newtonsoft.Json.dll");
        SetCurrentDirectoryW(folder.c_str());
    }
    ~HostFolder()
    {
        SetCurrentDirectoryW(previous.c_str());
        for (const std::wstring& file : copied) DeleteFileW(file.c_str());
        RemoveDirectoryW((folder + L"\\plugins\\MirovanMusic").c_str());
        RemoveDirectoryW((folder + L"\\plugins").c_str());
        RemoveDirectoryW(folder.c_str());
    }
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

private:
    void Copy(const std::wstring& from, const std::wstring& to, const wchar_t* name)
    {
        const std::wstring target = to + L"\\" + name;
        EXPECT_TRUE(CopyFileW((from + name).c_str(), target.c_str(), FALSE))
            << "copying the component failed";
        copied.push_back(target);
    }

    std::wstring previous;
    std::wstring folder;
    std::vector<std::wstring> copied;
};

// The codes of the start-up messages shown: "错误码" and three digits.
std::vector<std::wstring> MessageCodes()
{
    std::vector<std::wstring> codes;
    for (const MessageBoxRecord& box : RecordedMessageBoxes()) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_FALSE(box.captionGiven);
        EXPECT_EQ(box.type, 0u);
        const std::wstring text(box.text.begin(), box.text.end());
        codes.push_back(text.rfind(L"错误码", 0) == 0 ? text.substr(3, 3) : L"other: " + text);
    }
    return codes;
}

class PluginLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ClearRecordedMessageBoxes();
        ClearRegisteredSourceClasses();
    }
};

using Codes = std::vector<std::wstring>;

TEST_F(PluginLoadTest, NamesAreThereBeforeAndAfterStartUp)
{
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded()) << "LoadLibraryW failed: " << GetLastError();
    const wchar_t* name = plugin.GetPluginName();
    EXPECT_STREQ(name, L"MirovanTV点歌插件");
    EXPECT_STREQ(plugin.GetPluginDescription(), L"MirovanTV点歌");

    const HostFolder host(true, true);
    plugin.LoadPlugin();
    plugin.UnloadPlugin();
    EXPECT_EQ(plugin.GetPluginName(), name) << "the same constant every time";
    EXPECT_STREQ(plugin.GetPluginDescription(), L"MirovanTV点歌");
}

TEST_F(PluginLoadTest, WithoutARuntimeHostStartUpEndsWithMessage128)
{
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    const HostFolder host(true, true);
    EXPECT_FALSE(plugin.LoadPlugin());
    EXPECT_EQ(MessageCodes(), Codes{L"128"});
    EXPECT_TRUE(RegisteredSourceClasses().empty()) << "no source type without the runtime";
    plugin.UnloadPlugin();
    plugin.UnloadPlugin();  // everything is released already: nothing to do
    EXPECT_EQ(MessageCodes(), Codes{L"128"});
}

TEST_F(PluginLoadTest, MissingComponentFilesAreReportedBeforeTheRuntime)
{
    struct Case {
        bool component;
        bool json;
        Codes codes;
    };
    for (const Case& c : {Case{false, false, {L"126", L"125", L"128"}}, Case{true, false, {L"125", L"128"}},
                          Case{false, true, {L"126", L"128"}}}) {
        SCOPED_TRACE(testing::Message() << "component " << c.component << ", json " << c.json);
        ClearRecordedMessageBoxes();
        PluginLibrary plugin;
        ASSERT_TRUE(plugin.Loaded());
        const HostFolder host(c.component, c.json);
        EXPECT_FALSE(plugin.LoadPlugin());
        EXPECT_EQ(MessageCodes(), c.codes);
        plugin.UnloadPlugin();
    }
}

TEST_F(PluginLoadTest, StartUpAgainAfterShutDownInOneLoad)
{
    // LoadPlugin does not test whether it ran before; with the meta host
    // released by the first shut-down, the second start-up is a fault.
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    const HostFolder host(true, true);
    EXPECT_FALSE(plugin.LoadPlugin());
    plugin.UnloadPlugin();
    EXPECT_FALSE(plugin.LoadPlugin());
    plugin.UnloadPlugin();
    EXPECT_EQ(MessageCodes(), (Codes{L"128", L"128"}));
}

// ---------------------------------------------------------------------------
// The hosting calls behind those results, as this Wine provides them.
template <typename Interface>
struct Released {
    Interface* pointer = nullptr;
    ~Released()
    {
        if (pointer != nullptr) pointer->Release();
    }
    LPVOID* Out() { return reinterpret_cast<LPVOID*>(&pointer); }
};

TEST(ClrHostingTest, MetaHostAndRuntimeInfoButNoRuntimeHost)
{
    Released<ICLRMetaHost> metaHost;
    const HRESULT created = CLRCreateInstance(clr::kClsidMetaHost, clr::kIidMetaHost, metaHost.Out());
    if (MscoreeAbsent()) {
        EXPECT_LT(created, 0) << std::hex << created;
        EXPECT_EQ(created, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) << std::hex << created;
        EXPECT_EQ(metaHost.pointer, nullptr);
        return;
    }
    ASSERT_EQ(created, S_OK) << std::hex << created;
    ASSERT_NE(metaHost.pointer, nullptr);

    Released<ICLRRuntimeInfo> runtimeInfo;
    ASSERT_EQ(metaHost.pointer->GetRuntime(clr::kRuntimeVersion, clr::kIidRuntimeInfo, runtimeInfo.Out()),
              S_OK);
    ASSERT_NE(runtimeInfo.pointer, nullptr);

    Released<ICLRRuntimeHost> runtimeHost;
    const HRESULT host =
        runtimeInfo.pointer->GetInterface(clr::kClsidRuntimeHost, clr::kIidRuntimeHost, runtimeHost.Out());
    EXPECT_EQ(host, CLR_E_SHIM_RUNTIME) << std::hex << host;
    EXPECT_EQ(runtimeHost.pointer, nullptr);

    Released<ICLRRuntimeInfo> unknown;
    const HRESULT other = metaHost.pointer->GetRuntime(L"v1.2.3", clr::kIidRuntimeInfo, unknown.Out());
    EXPECT_EQ(other, CLR_E_SHIM_RUNTIME) << std::hex << other;
}

TEST_F(PluginLoadTest, WithoutMscoreeStartUpEndsWithMessage128)
{
    if (!MscoreeAbsent()) GTEST_SKIP() << "mscoree.dll is present in this run";
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    const HostFolder host(true, true);
    EXPECT_FALSE(plugin.LoadPlugin());
    EXPECT_EQ(MessageCodes(), Codes{L"128"}) << "no meta host since the library was loaded";
    plugin.UnloadPlugin();
}

}  // namespace
