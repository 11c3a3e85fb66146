// Stand-in hosting interfaces that record what the plug-in asks of them.
#pragma once

#include <metahost.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/clr_identifiers.h"
#include "tests/support/text.h"

namespace fake {

// One journal for the three interfaces, in call order: "GetRuntime v4.0.30319",
// "GetInterface", "Start", "Execute init:44", "Stop", "Release RuntimeInfo".
struct Journal {
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// The reference counting shared by the three fakes. Release only counts and never deletes, because
// Runtime holds the fakes as members, so a test can still read the count after the last reference
// is gone.
template <typename Interface>
class Counted : public Interface {
public:
    Counted(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}
    virtual ~Counted() = default;
    // The out pointer is cleared on refusal, as COM demands. The fakes hand out one another
    // through GetRuntime and GetInterface instead.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Releases go into the shared journal, so a test can check their order against Stop. AddRef
    // leaves no entry.
    ULONG STDMETHODCALLTYPE Release() override
    {
        journal.Add("Release " + name);
        return --references;
    }
    // Starts at 1 for the reference the receiver gets: GetRuntime and GetInterface do not call
    // AddRef. A receiver that takes one pointer and releases it once brings the count to 0.
    ULONG references = 1;

protected:
    Journal& journal;
    std::string name;
};

// The end of the chain: it takes the commands and answers them from results. A test sets results,
// executeStatus and onCommand beforehand and reads commands and the last names afterwards.
class RuntimeHost : public Counted<ICLRRuntimeHost> {
public:
    explicit RuntimeHost(Journal& journal) : Counted(journal, "RuntimeHost") {}

    // What Command returns for a command (by its text); 0 otherwise.
    std::map<std::string, DWORD> results;
    // The status of the hosting call; S_OK delivers.
    HRESULT executeStatus = S_OK;
    // Runs inside the call, as the component's Command would.
    std::function<void(const std::string&)> onCommand;
    // The command texts alone, without the "Execute " prefix and the other calls found in the
    // journal.
    std::vector<std::string> commands;

    HRESULT STDMETHODCALLTYPE Start() override { return journal.Add("Start"), S_OK; }
    HRESULT STDMETHODCALLTYPE Stop() override { return journal.Add("Stop"), S_OK; }
    HRESULT STDMETHODCALLTYPE SetHostControl(IHostControl*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCLRControl(ICLRControl**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnloadAppDomain(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecuteInAppDomain(DWORD, FExecuteInAppDomainCallback, void*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentAppDomainId(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecuteApplication(LPCWSTR, DWORD, LPCWSTR*, DWORD, LPCWSTR*, int*) override
    {
        return E_NOTIMPL;
    }
    // Each command is recorded first, then onCommand runs, and only then are executeStatus and
    // results read. The callback can therefore still decide the outcome of the call it runs in.
    // With results["init:44"] = 1 the journal gets "Execute init:44" and the caller receives S_OK
    // and 1.
    HRESULT STDMETHODCALLTYPE ExecuteInDefaultAppDomain(LPCWSTR assembly, LPCWSTR type, LPCWSTR method,
                                                        LPCWSTR argument, DWORD* result) override
    {
        // The keys of results are compared with this UTF-8 text, so a test must write them in
        // UTF-8.
        const std::string command = test::Utf8(argument);
        journal.Add("Execute " + command);
        commands.push_back(command);
        lastAssembly = test::Utf8(assembly);
        lastType = test::Utf8(type);
        lastMethod = test::Utf8(method);
        // This runs even when executeStatus is a failure, so a test can combine effects of the
        // command with a failed hosting call.
        if (onCommand) onCommand(command);
        // A failed hosting call leaves *result untouched. That differs from a command that was
        // delivered and returned a nonzero value, which comes back with S_OK.
        if (FAILED(executeStatus)) return executeStatus;
        auto found = results.find(command);
        *result = found != results.end() ? found->second : 0;
        return S_OK;
    }
    // Overwritten by each execution, so they describe the latest one only.
    std::string lastAssembly, lastType, lastMethod;
};

// The middle link: MetaHost hands it out, and it hands out the host. It does not own the host,
// which must outlive it.
class RuntimeInfo : public Counted<ICLRRuntimeInfo> {
public:
    RuntimeInfo(Journal& journal, RuntimeHost* host) : Counted(journal, "RuntimeInfo"), host(host) {}
    RuntimeHost* host;  // what GetInterface yields; null: none

    HRESULT STDMETHODCALLTYPE GetVersionString(LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeDirectory(LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsLoaded(HANDLE, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadErrorString(UINT, LPWSTR, DWORD*, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadLibrary(LPCWSTR, HMODULE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProcAddress(LPCSTR, LPVOID*) override { return E_NOTIMPL; }
    // The request is recorded before it is checked, so a refused one shows up too. A wrong class,
    // a wrong interface and a null host all give the same error, and *object is then left alone.
    // The cast to the interface comes before the conversion to void*, so the caller gets the
    // address of the interface part.
    HRESULT STDMETHODCALLTYPE GetInterface(REFCLSID clsid, REFIID iid, LPVOID* object) override
    {
        journal.Add("GetInterface");
        if (!(clsid == clr::kClsidRuntimeHost) || !(iid == clr::kIidRuntimeHost) || host == nullptr)
            return CLR_E_SHIM_RUNTIME;
        *object = static_cast<ICLRRuntimeHost*>(host);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsLoadable(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultStartupFlags(DWORD, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultStartupFlags(DWORD*, LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BindAsLegacyV2Runtime() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsStarted(BOOL*, DWORD*) override { return E_NOTIMPL; }
};

// The entry point of the chain. Setting getRuntimeStatus to a failure makes the runtime lookup
// fail, so the other two fakes are never reached through it.
class MetaHost : public Counted<ICLRMetaHost> {
public:
    MetaHost(Journal& journal, RuntimeInfo* info) : Counted(journal, "MetaHost"), info(info) {}
    RuntimeInfo* info;
    HRESULT getRuntimeStatus = S_OK;

    // The version goes into the journal but is not checked, so a test must look there to see which
    // one was asked for. The configured failure takes precedence over a wrong interface id.
    HRESULT STDMETHODCALLTYPE GetRuntime(LPCWSTR version, REFIID iid, LPVOID* object) override
    {
        journal.Add("GetRuntime " + test::Utf8(version));
        if (FAILED(getRuntimeStatus)) return getRuntimeStatus;
        if (!(iid == clr::kIidRuntimeInfo)) return E_NOINTERFACE;
        *object = static_cast<ICLRRuntimeInfo*>(info);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVersionFromFile(LPCWSTR, LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumerateInstalledRuntimes(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumerateLoadedRuntimes(HANDLE, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestRuntimeLoadedNotification(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryLegacyV2RuntimeBinding(REFIID, LPVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExitProcess(INT) override { return E_NOTIMPL; }
};

// The three together, wired as a working runtime.
struct Runtime {
    // Declared first so that it is built before the three fakes and outlives them, since each
    // keeps a reference to it. The others follow in the order they point at one another. A copy of
    // a Runtime would still refer to the original's members, so pass it by reference.
    Journal journal;
    RuntimeHost host{journal};
    RuntimeInfo info{journal, &host};
    MetaHost meta{journal, &info};
};

}  // namespace fake
