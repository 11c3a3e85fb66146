// The hosting interfaces over embedded Mono. Every case runs in a process of
// its own (the runtime starts once per process).
#include <gtest/gtest.h>
#include <metahost.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/clr/clr_test_support.h"

namespace clrtest {
namespace {

// The path is relative, so it resolves against the current directory: a test that expects a call
// to succeed makes CLR_TEST_ROOT current first.
constexpr WCHAR kAssembly[] = u".\\plugins\\ClrTests\\TestComponent.dll";
constexpr WCHAR kType[] = u"ClrTests.TestComponent";
constexpr WCHAR kMethod[] = u"Command";
// Put into a result before a call. No case expects this value back, so finding it afterwards shows
// that the call wrote nothing.
constexpr DWORD kUntouched = 0xDEADBEEF;

TEST(ClrCreateInstance, RejectsOtherClassesAndInterfaces)
{
    // Pointing the variable at itself gives it a non-null start value, so the null checked below
    // must have been written by the call.
    void* out = &out;
    EXPECT_EQ(CLRCreateInstance(CLSID_CLRRuntimeHost, IID_ICLRMetaHost, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    // The first call has cleared it; without a new non-null value the next null check would prove
    // nothing.
    out = &out;
    EXPECT_EQ(CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRRuntimeInfo, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRMetaHost, nullptr), E_POINTER);
}

TEST(ClrCreateInstance, GivesTheMetaHostThroughIUnknownToo)
{
    ComRef<IUnknown> unknown;
    ASSERT_EQ(CLRCreateInstance(CLSID_CLRMetaHost, IID_IUnknown, unknown.Out()), S_OK);
    ComRef<ICLRMetaHost> metaHost;
    // Asks for the interface by way of the IUnknown pointer, so the object has to answer for both
    // identities.
    EXPECT_EQ(unknown->QueryInterface(IID_ICLRMetaHost, metaHost.Out()), S_OK);
    EXPECT_TRUE(metaHost);
}

// AddRef and Release report the count; QueryInterface adds a reference for
// the object's own interface and IUnknown only.
template <typename T>
void ExpectCounts(T* object, const IID& ownId, const IID& otherId)
{
    // The caller must pass an object with exactly one reference. A second one held anywhere would
    // shift every count below by one.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    void* same = nullptr;
    // Each of the two successful queries adds a reference: 2 becomes 3 here and 4 with IUnknown,
    // which is why the next AddRef reports 5.
    ASSERT_EQ(object->QueryInterface(ownId, &same), S_OK);
    EXPECT_EQ(same, object);
    void* unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(object->AddRef(), 5u);
    void* other = &other;
    // A refused interface has to null the output and leave the count at 5, as has the null output
    // pointer after it. The first Release giving 4 confirms both.
    EXPECT_EQ(object->QueryInterface(otherId, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(object->QueryInterface(ownId, nullptr), E_POINTER);
    EXPECT_EQ(object->Release(), 4u);
    EXPECT_EQ(object->Release(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    // The last count is 1, not 0: the reference of the caller's own smart pointer remains, and the
    // object is still alive for it to release.
    EXPECT_EQ(object->Release(), 1u);
}

TEST(HostingObjects, CountReferencesAndAnswerTheirOwnInterface)
{
    Runtime runtime;
    ASSERT_EQ(runtime.Open(), S_OK);
    // The counts start from the single reference that Runtime holds, so they also show that the
    // hosting objects keep no counted reference to one another.
    ExpectCounts(runtime.metaHost.get(), IID_ICLRMetaHost, IID_ICLRRuntimeInfo);
    ExpectCounts(runtime.runtimeInfo.get(), IID_ICLRRuntimeInfo, IID_ICLRRuntimeHost);
    ExpectCounts(runtime.runtimeHost.get(), IID_ICLRRuntimeHost, IID_ICLRMetaHost);
}

TEST(HostingObjects, EachOutlivesTheObjectThatMadeIt)
{
    Runtime runtime;
    ASSERT_EQ(runtime.Open(), S_OK);
    // Both references go before the host is first used, so Start and the command below have only
    // the host's own reference to rely on.
    runtime.metaHost.Reset();
    runtime.runtimeInfo.Reset();
    EXPECT_EQ(runtime.runtimeHost->Start(), S_OK);
    DWORD result = kUntouched;
    CurrentDirectory dir(CLR_TEST_ROOT);
    EXPECT_EQ(runtime.runtimeHost->ExecuteInDefaultAppDomain(kAssembly, kType, kMethod, u"return:3", &result),
              S_OK);
    EXPECT_EQ(result, 3u);
}

// The parameter is the version string to ask for.
class GetRuntimeVersion : public testing::TestWithParam<const char16_t*> {};

TEST_P(GetRuntimeVersion, OtherVersionsFailAndNothingStarts)
{
    ComRef<ICLRMetaHost> metaHost;
    ASSERT_EQ(CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRMetaHost, metaHost.Out()), S_OK);
    void* info = &info;
    const HRESULT status = metaHost->GetRuntime(GetParam(), IID_ICLRRuntimeInfo, &info);
    EXPECT_EQ(status, CLR_E_SHIM_RUNTIME);
    EXPECT_EQ(info, nullptr);

    // The right version still works afterwards, and the runtime was not
    // started by the failed request.
    ComRef<ICLRRuntimeInfo> runtimeInfo;
    ASSERT_EQ(metaHost->GetRuntime(kClrRuntimeVersion, IID_ICLRRuntimeInfo, runtimeInfo.Out()), S_OK);
    // Starts as TRUE so that the FALSE below can only come from the call. The check follows the
    // failed request on purpose, to catch a runtime that the request had loaded.
    BOOL loaded = TRUE;
    EXPECT_EQ(runtimeInfo->IsLoaded(nullptr, &loaded), S_OK);
    EXPECT_EQ(loaded, FALSE);
}

// Mostly near misses of v4.0.30319: cut short, with a capital V, with a trailing space, with one
// more digit. The version has to match exactly, case included, and no prefix or older version is
// accepted.
INSTANTIATE_TEST_SUITE_P(Versions, GetRuntimeVersion,
                         testing::Values(u"v2.0.50727", u"v4.0", u"", u"V4.0.30319", u"v4.0.30319 ",
                                         u"v4.0.303190"),
                         [](const testing::TestParamInfo<const char16_t*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index stands in for version strings with dots and spaces.
                             return "Version" + std::to_string(info.index);
                         });

TEST(GetRuntime, RejectsOtherInterfacesAndNullArguments)
{
    ComRef<ICLRMetaHost> metaHost;
    ASSERT_EQ(CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRMetaHost, metaHost.Out()), S_OK);
    void* out = &out;
    EXPECT_EQ(metaHost->GetRuntime(kClrRuntimeVersion, IID_ICLRRuntimeHost, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The interface is valid here, so the null version alone decides the status.
    EXPECT_EQ(metaHost->GetRuntime(nullptr, IID_ICLRRuntimeInfo, &out), E_POINTER);
    EXPECT_EQ(metaHost->GetRuntime(kClrRuntimeVersion, IID_ICLRRuntimeInfo, nullptr), E_POINTER);
}

TEST(RuntimeInfo, GetInterfaceGivesOnlyTheRuntimeHost)
{
    Runtime runtime;
    ASSERT_EQ(runtime.Open(), S_OK);
    void* out = &out;
    // One wrong identifier at a time: a wrong class with the right interface, then the reverse.
    // Each has its own status.
    EXPECT_EQ(runtime.runtimeInfo->GetInterface(CLSID_CLRMetaHost, IID_ICLRRuntimeHost, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(runtime.runtimeInfo->GetInterface(CLSID_CLRRuntimeHost, IID_ICLRRuntimeInfo, &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST(RuntimeInfo, ReportsItsVersionIntoACallersBuffer)
{
    Runtime runtime;
    ASSERT_EQ(runtime.Open(), S_OK);
    DWORD length = 0;
    // A null buffer asks for the size. The answer is 11: the ten characters of v4.0.30319 and the
    // terminating NUL.
    EXPECT_EQ(runtime.runtimeInfo->GetVersionString(nullptr, &length), HRESULT_ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 11u);
    WCHAR buffer[16] = {};
    // Room for the ten characters but not for the NUL. The call must fail as a whole and leave the
    // buffer empty, not cut the text short.
    length = 10;
    EXPECT_EQ(runtime.runtimeInfo->GetVersionString(buffer, &length), HRESULT_ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], u'\0');
    length = 16;
    EXPECT_EQ(runtime.runtimeInfo->GetVersionString(buffer, &length), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"v4.0.30319");
}

// A started runtime host with the test component's folder current.
class Execute : public testing::Test {
protected:
    void SetUp() override
    {
        // Open has to come first, as it provides the host that Start is called on. A fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_EQ(runtime_.Open(), S_OK);
        ASSERT_EQ(host()->Start(), S_OK);
    }

    ICLRRuntimeHost* host() { return runtime_.runtimeHost.get(); }

    // The defaults name a good command, so a test replaces only what it is about. The order is
    // type, method, assembly, unlike the hosting call, which takes the assembly first.
    HRESULT Run(const char16_t* argument, DWORD* result, const char16_t* type = kType,
                const char16_t* method = kMethod, const char16_t* assembly = kAssembly)
    {
        return host()->ExecuteInDefaultAppDomain(assembly, type, method, argument, result);
    }

    Runtime runtime_;
    // Members are constructed before SetUp runs, so the folder is already current when the host
    // starts.
    CurrentDirectory dir_{CLR_TEST_ROOT};
};

// Uses a Runtime of its own instead of the Execute fixture, whose SetUp would already have started
// the host.
TEST(ExecuteBeforeStart, FailsAndLeavesTheResult)
{
    Runtime runtime;
    ASSERT_EQ(runtime.Open(), S_OK);
    CurrentDirectory dir(CLR_TEST_ROOT);
    DWORD result = kUntouched;
    EXPECT_EQ(runtime.runtimeHost->ExecuteInDefaultAppDomain(kAssembly, kType, kMethod, u"return:1", &result),
              HOST_E_CLRNOTAVAILABLE);
    EXPECT_EQ(result, kUntouched);
}

TEST_F(Execute, StopEndsCommandsAndStartResumesThemOverTheSameRuntime)
{
    DWORD result = kUntouched;
    // The component counts these commands in managed state. The process is new for each case, so
    // the first answer is 1.
    ASSERT_EQ(Run(u"calls", &result), S_OK);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(host()->Start(), S_OK);  // a second Start changes nothing
    ASSERT_EQ(Run(u"calls", &result), S_OK);
    EXPECT_EQ(result, 2u);

    EXPECT_EQ(host()->Stop(), S_OK);
    result = kUntouched;
    EXPECT_EQ(Run(u"calls", &result), HOST_E_CLRNOTAVAILABLE);
    EXPECT_EQ(result, kUntouched);
    BOOL started = TRUE;
    DWORD flags = 1;
    EXPECT_EQ(runtime_.runtimeInfo->IsStarted(&started, &flags), S_OK);
    EXPECT_EQ(started, FALSE);

    // The managed state survived: the runtime was not made again.
    EXPECT_EQ(host()->Start(), S_OK);
    // The answer is 3, not 1 and not 4: the count outlived Stop, and the command refused in
    // between never reached the component.
    ASSERT_EQ(Run(u"calls", &result), S_OK);
    EXPECT_EQ(result, 3u);
}

// The name becomes part of the test's name, so it has to be letters, digits or underscores and
// unique within the list.
struct ReturnCase {
    const char* name;
    const char16_t* argument;
    DWORD expected;
};

// Execute already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExecuteReturns : public Execute, public testing::WithParamInterface<ReturnCase> {};

TEST_P(ExecuteReturns, TheMethodsIntAsDword)
{
    DWORD result = kUntouched;
    ASSERT_EQ(Run(GetParam().argument, &result), S_OK);
    EXPECT_EQ(result, GetParam().expected);
}

// Negative ints keep their bits: -1 is 0xFFFFFFFF and -2147483648 is 0x80000000. The units command
// counts UTF-16 units, so the four Chinese characters and a space give 5 and the single character
// U+1F3B5 gives 2. The unit0 command gives the first unit itself, 0x6B4C.
INSTANTIATE_TEST_SUITE_P(Values, ExecuteReturns,
                         testing::Values(ReturnCase{"Zero", u"return:0", 0u},
                                         ReturnCase{"Small", u"return:42", 42u},
                                         ReturnCase{"MinusOne", u"return:-1", 0xFFFFFFFFu},
                                         ReturnCase{"Largest", u"return:2147483647", 0x7FFFFFFFu},
                                         ReturnCase{"Lowest", u"return:-2147483648", 0x80000000u},
                                         // The string overload, not Command(int) declared before it.
                                         ReturnCase{"StringOverload", u"return:5", 5u},
                                         // The argument arrives as UTF-16, surrogate pairs intact.
                                         ReturnCase{"ChineseUnits", u"units:点歌 晴天", 5u},
                                         ReturnCase{"ChineseUnit", u"unit0:歌", 0x6B4Cu},
                                         ReturnCase{"SurrogatePair", u"units:\U0001F3B5", 2u},
                                         ReturnCase{"EmptyText", u"units:", 0u},
                                         ReturnCase{"UnknownCommand", u"something else", 0xFFFFFFFFu}),
                         [](const testing::TestParamInfo<ReturnCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Execute, NullArgumentArrivesAsNull)
{
    DWORD result = kUntouched;
    ASSERT_EQ(Run(nullptr, &result), S_OK);
    // As a DWORD this is 0xFFFFFFB3. The call has to succeed: null is a valid argument, unlike a
    // null name.
    EXPECT_EQ(result, static_cast<DWORD>(-77));
}

TEST_F(Execute, TypeInANestedNamespaceWithAnotherMethodName)
{
    DWORD result = kUntouched;
    // Only the last dot separates the type from its namespace: Nested in ClrTests.Deeper.
    ASSERT_EQ(Run(u"", &result, u"ClrTests.Deeper.Nested", u"Run"), S_OK);
    EXPECT_EQ(result, 5u);
}

TEST_F(Execute, AbsolutePathAndForwardSlashesWork)
{
    const std::string absolute = std::string(CLR_TEST_ROOT) + "/plugins/ClrTests/TestComponent.dll";
    // Widens byte by byte, which is right only while the path is plain ASCII.
    const std::u16string path(absolute.begin(), absolute.end());
    DWORD result = kUntouched;
    ASSERT_EQ(Run(u"return:9", &result, kType, kMethod, path.c_str()), S_OK);
    EXPECT_EQ(result, 9u);
}

// The default domain is set up as the CLR sets up a process's: the program's
// folder and "<program>.config", so that the configuration system (which
// HttpWebRequest and TLS read) works in the embedded runtime.
TEST_F(Execute, TheDefaultDomainHasTheProgramsConfigurationFile)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string() + ".config";
    const std::u16string expected(program.begin(), program.end());  // the build path is ASCII
    DWORD result = kUntouched;
    ASSERT_EQ(Run((u"config-file:" + expected).c_str(), &result), S_OK);
    EXPECT_EQ(result, 1u);
    ASSERT_EQ(Run(u"web-request", &result), S_OK);
    EXPECT_EQ(result, 1u);
}

TEST_F(Execute, JsonLibraryIsFoundBesideTheAssembly)
{
    DWORD result = kUntouched;
    ASSERT_EQ(Run(u"json", &result), S_OK);
    EXPECT_EQ(result, 7u);  // [1,2,3]
}

struct FailureCase {
    const char* name;
    const char16_t* assembly;
    const char16_t* type;
    const char16_t* method;
    HRESULT expected;
};

class ExecuteFails : public Execute, public testing::WithParamInterface<FailureCase> {};

TEST_P(ExecuteFails, WithTheMatchingStatusAndLeavesTheResult)
{
    const FailureCase& c = GetParam();
    DWORD result = kUntouched;
    // Run takes the assembly last, so the fields are not passed in the order the struct declares
    // them.
    EXPECT_EQ(Run(u"return:1", &result, c.type, c.method, c.assembly), c.expected);
    EXPECT_EQ(result, kUntouched);
    // The same failure again, now from the caches if any.
    EXPECT_EQ(Run(u"return:1", &result, c.type, c.method, c.assembly), c.expected);
    EXPECT_EQ(result, kUntouched);
    // And the runtime still serves good calls.
    ASSERT_EQ(Run(u"return:4", &result), S_OK);
    EXPECT_EQ(result, 4u);
}

// A missing file and a missing folder share one status, while a file that exists but is no
// assembly has another. A method that exists with the wrong shape counts as missing: it must be
// static, take one string and return int. The last case shows that a signature in the name is not
// parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteFails,
    testing::Values(
        FailureCase{"MissingAssembly", u".\\plugins\\ClrTests\\Missing.dll", kType, kMethod,
                    COR_E_FILENOTFOUND},
        FailureCase{"MissingFolder", u".\\nowhere\\TestComponent.dll", kType, kMethod, COR_E_FILENOTFOUND},
        FailureCase{"NotAnAssembly", u".\\plugins\\ClrTests\\not-an-assembly.dll", kType, kMethod,
                    COR_E_BADIMAGEFORMAT},
        FailureCase{"MissingType", kAssembly, u"ClrTests.Missing", kMethod, COR_E_TYPELOAD},
        FailureCase{"TypeInWrongNamespace", kAssembly, u"Other.TestComponent", kMethod, COR_E_TYPELOAD},
        FailureCase{"MissingMethod", kAssembly, kType, u"Missing", COR_E_MISSINGMETHOD},
        FailureCase{"InstanceMethod", kAssembly, u"ClrTests.InstanceCommand", kMethod, COR_E_MISSINGMETHOD},
        FailureCase{"ReturnsVoid", kAssembly, u"ClrTests.VoidCommand", kMethod, COR_E_MISSINGMETHOD},
        FailureCase{"ReturnsLong", kAssembly, u"ClrTests.LongCommand", kMethod, COR_E_MISSINGMETHOD},
        FailureCase{"TwoParameters", kAssembly, u"ClrTests.TwoArgumentCommand", kMethod, COR_E_MISSINGMETHOD},
        FailureCase{"IntParameter", kAssembly, u"ClrTests.IntOnlyCommand", kMethod, COR_E_MISSINGMETHOD},
        FailureCase{"MethodNameWithSignature", kAssembly, kType, u"Command(string)", COR_E_MISSINGMETHOD}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct ThrowCase {
    const char* name;
    const char16_t* argument;
    const char* message;  // what the diagnostic line carries
};

class ExecuteThrows : public Execute, public testing::WithParamInterface<ThrowCase> {};

TEST_P(ExecuteThrows, GivesTargetInvocationLeavesTheResultAndReadsTheMessage)
{
    DWORD result = kUntouched;
    // The capture encloses the one failing call and ends before any check, so the text holds what
    // that call wrote to stderr.
    testing::internal::CaptureStderr();
    const HRESULT status = Run(GetParam().argument, &result);
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, COR_E_TARGETINVOCATION);
    EXPECT_EQ(result, kUntouched);
    // Looks for a part of the text, so the wording around the message is free to change.
    EXPECT_NE(diagnostic.find(GetParam().message), std::string::npos) << diagnostic;
    ASSERT_EQ(Run(u"return:8", &result), S_OK);
    EXPECT_EQ(result, 8u);
}

// The third exception is not thrown by a throw command: the text after return: is no number, and
// the diagnostic has to name the exception's type.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteThrows,
    testing::Values(ThrowCase{"Plain", u"throw:boom 7", "boom 7"},
                    ThrowCase{"OverriddenMessage", u"throw-custom", "custom message 42"},
                    ThrowCase{"FromTheRuntime", u"return:not a number", "FormatException"}),
    [](const testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

TEST_F(Execute, RejectsNullNamesAndResult)
{
    DWORD result = kUntouched;
    EXPECT_EQ(Run(u"return:1", nullptr), E_POINTER);
    // An explicit null overrides the default argument, so each of these calls lacks exactly one
    // name.
    EXPECT_EQ(Run(u"return:1", &result, nullptr), E_POINTER);
    EXPECT_EQ(Run(u"return:1", &result, kType, nullptr), E_POINTER);
    EXPECT_EQ(Run(u"return:1", &result, kType, kMethod, nullptr), E_POINTER);
    EXPECT_EQ(result, kUntouched);
}

// Threads the runtime has never seen call at once while the collector runs;
// each is attached on its first call and leaves the process afterwards.
TEST_F(Execute, ManyNewThreadsCallAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 20;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // Each command carries a number that the result must repeat: thread 2, call 5
                // sends garbage:1025 and expects 1025. A result mixed up with that of a call using
                // another number is not counted.
                const std::string text = "garbage:" + std::to_string(1000 + t * 10 + i);
                const std::u16string command(text.begin(), text.end());
                DWORD result = kUntouched;
                if (Run(command.c_str(), &result) == S_OK &&
                    result == static_cast<DWORD>(1000 + t * 10 + i)) {
                    ++good;
                }
            }
        });
    }
    // All threads must have ended before the total is read and before the locals they refer to go
    // away. The total expected is 8 * 20 = 160.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), kThreads * kCalls);
}

// Arguments large enough that making their managed strings runs the collector
// on the calling native thread, command after command.
TEST_F(Execute, CollectionsDuringCommandsOfANativeThread)
{
    // 131072 units of two bytes are 256 KiB of text for each managed string, about 375 MiB over
    // the 1500 commands, so earlier strings have to be collected on the way.
    const std::u16string command = u"units:" + std::u16string(128 * 1024, u'x');
    int good = 0;
    for (int i = 0; i < 1500; ++i) {
        DWORD result = kUntouched;
        // The component reports the length it received, so a string damaged or cut short by a
        // collection would not be counted.
        if (Run(command.c_str(), &result) == S_OK && result == 128 * 1024) ++good;
    }
    EXPECT_EQ(good, 1500);
}

// A notification that the component sends from a thread of its own reaches
// the window procedure on the window's thread, while that thread pumps.
TEST_F(Execute, NotificationFromAManagedThreadArrivesOnTheWindowsThread)
{
    RecordingWindow window;
    ASSERT_NE(window.handle(), nullptr);
    // The bytes expected below are in code page 936. The managed side is asked for its code page
    // too, as both sides have to agree on it.
    ASSERT_EQ(GetACP(), 936u) << "the test runs with the Chinese ANSI code page";
    DWORD acp = 0;
    ASSERT_EQ(Run(u"acp", &acp), S_OK);
    EXPECT_EQ(acp, 936u);

    const std::u16string command = u"notify-from-thread:" + window.HandleText() + u":1:点歌 晴天";
    DWORD senderThread = kUntouched;
    // The command has to return before this thread begins to pump, so the component cannot make it
    // wait for the notification to be delivered.
    ASSERT_EQ(Run(command.c_str(), &senderThread), S_OK);
    EXPECT_NE(senderThread, kUntouched);

    // Pumps until the window has recorded something; without this assertion, at(0) could meet an
    // empty list.
    ASSERT_TRUE(window.PumpUntil([&] { return !window.received().empty(); }));
    const Notification& n = window.received().at(0);
    EXPECT_EQ(n.code, 1u);
    // The window was created on this thread, so its procedure must run here whichever thread sent
    // the notification.
    EXPECT_EQ(n.threadId, GetCurrentThreadId());
    EXPECT_EQ(n.bytes, "\xB5\xE3\xB8\xE8 \xC7\xE7\xCC\xEC");  // GBK
    // The size sent includes the terminating NUL that the recorded bytes leave out: 9 bytes of
    // text, cbData 10.
    EXPECT_EQ(n.cbData, n.bytes.size() + 1);
    EXPECT_EQ(FromAnsi(n.bytes), u"点歌 晴天");
}

}  // namespace
}  // namespace clrtest
