// LoadLibraryW, FreeLibrary, the entry point, GetModuleHandleW,
// GetProcAddress and GetModuleFileNameW.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// These two lie outside the entry point's reason codes, which run from 0 to 3, so both kinds of
// event fit in one int and one ordered list.
constexpr int staticConstructed = 100;
constexpr int staticDestroyed = 101;

// One call into TestModuleEvent. The defaulted comparison lets a test check a whole sequence, with
// its handles, in a single EXPECT_EQ.
struct Event {
    int event;
    HINSTANCE instance;
    LPVOID reserved;
    bool operator==(const Event&) const = default;
};

std::mutex eventsMutex;
std::vector<Event> events;
// What the module is told when it asks about DLL_PROCESS_ATTACH. Set it before the load, as the
// entry point runs inside LoadLibraryW.
BOOL attachAnswer = TRUE;

// Returns the events and empties the list under one lock, so each check sees only what happened
// since the previous take.
std::vector<Event> takeEvents()
{
    std::lock_guard lock(eventsMutex);
    return std::exchange(events, {});
}

std::u16string utf16(const std::string& text)
{
    // A length of -1 makes the size include the terminator, which is dropped at the end: "abc"
    // gives 4 units, then 3. Even an empty text gives 1, so pop_back has something to remove as
    // long as the conversion succeeds.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    wide.pop_back();
    return wide;
}

std::string utf8(const std::u16string& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

// The file must sit in a folder named modules, because the relative path test builds its path from
// that name.
const std::filesystem::path modulePath = TEST_MODULE_PATH;

class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Discards events left by an earlier test in the same process and undoes the refusal that
        // one of the tests sets.
        takeEvents();
        attachAnswer = TRUE;
    }
};

}  // namespace

// Kept out of the unnamed namespace, with C linkage and default visibility, so that it can be
// found by its plain name at run time; a test below looks it up that way in the main program.
extern "C" __attribute__((visibility("default"))) BOOL TestModuleEvent(int event, HINSTANCE instance,
                                                                       LPVOID reserved)
{
    std::lock_guard lock(eventsMutex);
    events.push_back({event, instance, reserved});
    return event == DLL_PROCESS_ATTACH ? attachAnswer : TRUE;
}

TEST_F(ModulesTest, EntryPointRunsAfterStaticObjectsAndBeforeUnload)
{
    HMODULE module = LoadLibraryW(utf16(modulePath.string()).c_str());
    ASSERT_NE(module, nullptr);
    // The static object reports first and without a handle. The null reserved pointer marks a load
    // made at run time by LoadLibraryW.
    EXPECT_EQ(takeEvents(), (std::vector<Event>{{staticConstructed, nullptr, nullptr},
                                                {DLL_PROCESS_ATTACH, module, nullptr}}));

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    ASSERT_TRUE(FreeLibrary(module));
    // The mirror image of loading: the entry point runs while the static objects are still alive,
    // and they are destroyed after it.
    EXPECT_EQ(takeEvents(), (std::vector<Event>{{DLL_PROCESS_DETACH, module, nullptr},
                                                {staticDestroyed, nullptr, nullptr}}));
    SetLastError(0);
    // The only reference is gone, so the old handle no longer names a module.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ModulesTest, SecondLoadSharesTheModuleAndTheLastFreeDetaches)
{
    const std::u16string path = utf16(modulePath.string());
    HMODULE first = LoadLibraryW(path.c_str());
    HMODULE second = LoadLibraryW(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(takeEvents().size(), 2u);  // constructed, attached: once

    ASSERT_TRUE(FreeLibrary(second));
    // The first of two frees only lowers the count; the module stays attached and can still be
    // found by its file name.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(GetModuleHandleW(modulePath.filename().u16string().c_str()), first);

    ASSERT_TRUE(FreeLibrary(first));
    EXPECT_EQ(takeEvents().front(), (Event{DLL_PROCESS_DETACH, first, nullptr}));
    EXPECT_EQ(GetModuleHandleW(modulePath.filename().u16string().c_str()), nullptr);
}

TEST_F(ModulesTest, RefusedAttachDetachesUnloadsAndFails)
{
    attachAnswer = FALSE;
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(utf16(modulePath.string()).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The whole life of the module fits in one failed call: constructed, attach refused, detach,
    // destroyed.
    const std::vector<Event> seen = takeEvents();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].event, DLL_PROCESS_ATTACH);
    EXPECT_EQ(seen[2].event, DLL_PROCESS_DETACH);
    EXPECT_EQ(seen[3].event, staticDestroyed);
    EXPECT_EQ(GetModuleHandleW(modulePath.filename().u16string().c_str()), nullptr);
}

TEST_F(ModulesTest, RelativeBackslashPathIsTakenFromTheCurrentDirectory)
{
    const std::filesystem::path saved = std::filesystem::current_path();
    // Two levels up from the file is the folder that contains modules, from which .\modules\name
    // leads back to the module.
    std::filesystem::current_path(modulePath.parent_path().parent_path());
    const std::u16string relative = u".\\modules\\" + modulePath.filename().u16string();
    HMODULE module = LoadLibraryW(relative.c_str());
    // Restored before the assertion, because a failed ASSERT returns at once and would leave later
    // tests in the wrong directory.
    std::filesystem::current_path(saved);
    ASSERT_NE(module, nullptr);

    WCHAR name[4096];
    const DWORD length = GetModuleFileNameW(module, name, 4096);
    ASSERT_GT(length, 0u);
    // The name comes back as a full path with links resolved, although the load used a relative
    // one. length does not count the terminator.
    EXPECT_EQ(std::filesystem::path(utf8(std::u16string(name, length))),
              std::filesystem::canonical(modulePath));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, MissingModuleFails)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"no\\such\\module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(u"no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, ModuleWithoutEntryPointFromTheLoaderSearch)
{
    // A bare name without a folder goes through the system loader's search, and a library without
    // an entry point must still load.
    HMODULE module = LoadLibraryW(u"libm.so.6");
    ASSERT_NE(module, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(module, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // Only the module's own exports: malloc lives in the C library.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, MainProgramHandleIsStableAndNamesTheExecutable)
{
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), program);
    // Holds only if the executable exports its own symbols for lookup at run time.
    EXPECT_NE(GetProcAddress(program, "TestModuleEvent"), nullptr);

    WCHAR name[4096];
    const DWORD length = GetModuleFileNameW(nullptr, name, 4096);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(name[length], u'\0');
    // On Linux /proc/self/exe links to the running executable, which gives an independent value to
    // compare with.
    EXPECT_EQ(std::filesystem::path(utf8(std::u16string(name, length))),
              std::filesystem::read_symlink("/proc/self/exe"));
    WCHAR again[4096];
    EXPECT_EQ(GetModuleFileNameW(program, again, 4096), length);

    WCHAR small[5];
    SetLastError(0);
    // A buffer that is too small is filled and terminated: of 5 units, 4 hold the start of the
    // path and the last is zero. The return value is then the buffer size, not the length of the
    // path.
    EXPECT_EQ(GetModuleFileNameW(program, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), std::u16string(name, 4));
}

TEST_F(ModulesTest, UnknownHandlesAreRefused)
{
    int notAModule = 0;
    // The address of a local variable is a plausible, non-null value that no load ever returned.
    HMODULE bogus = reinterpret_cast<HMODULE>(&notAModule);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(bogus, "cos"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(bogus));
    WCHAR name[16];
    EXPECT_EQ(GetModuleFileNameW(bogus, name, 16), 0u);
}

// The pin lasts as long as the process: this test comes after every other
// that loads the test module (each runs in a process of its own under ctest).
TEST_F(ModulesTest, PinnedModuleStaysLoadedWhateverFreeLibraryIsCalled)
{
    HMODULE module = LoadLibraryW(utf16(modulePath.string()).c_str());
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    // Drops the events of the load, so that the empty lists checked below can only speak about the
    // time after the pin.
    takeEvents();

    // By an address inside it, as a module finds itself.
    HMODULE found = nullptr;
    // With the address flag, the name parameter carries an address inside the module and not a
    // string.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                   reinterpret_cast<LPCWSTR>(answer), &found));
    EXPECT_EQ(found, module);

    // One load and two frees: without the pin the first would unload the module and the second
    // would fail.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module)) << "a pinned module is always freed successfully";
    EXPECT_TRUE(takeEvents().empty()) << "no detach, no static destruction";
    EXPECT_EQ(GetProcAddress(module, "TestModuleAnswer"), reinterpret_cast<FARPROC>(answer));
    EXPECT_EQ(answer(), 42) << "still mapped";

    // Loaded again: the same module, never attached twice.
    EXPECT_EQ(LoadLibraryW(utf16(modulePath.string()).c_str()), module);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ModulesTest, ModuleHandleByAddressAndItsFlags)
{
    HMODULE found = nullptr;
    // The program's own code: the main program's handle.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&TestModuleEvent), &found));
    EXPECT_EQ(found, GetModuleHandleW(nullptr));

    SetLastError(0);
    // Pinning and leaving the count unchanged contradict each other, so the call is refused. It
    // also resets found, which held the program's handle until now.
    EXPECT_FALSE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr, &found));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(found, nullptr);

    static const int notCode = 0;
    int onTheStack = 0;
    SetLastError(0);
    // The stack belongs to no loaded module, unlike the static constant above, which is part of
    // the program's image.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&onTheStack), &found));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&notCode), &found))
        << "the program's data lies in the program";
}
