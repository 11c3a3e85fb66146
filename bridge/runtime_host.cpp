#include "bridge/runtime_host.h"

#include <cstdint>

#include "bridge/clr_identifiers.h"
#include "plugin/plugin_state.h"

ICLRMetaHost* CreateMetaHost()
{
    ICLRMetaHost* metaHost = nullptr;
    if (FAILED(
            CLRCreateInstance(clr::kClsidMetaHost, clr::kIidMetaHost, reinterpret_cast<LPVOID*>(&metaHost))))
        return nullptr;
    return metaHost;
}

HRESULT StartRuntime()
{
    const HRESULT status = MetaHost->GetRuntime(clr::kRuntimeVersion, clr::kIidRuntimeInfo,
                                                reinterpret_cast<LPVOID*>(&RuntimeInfo));
    if (FAILED(status)) return status;
    if (RuntimeInfo != nullptr)
        RuntimeInfo->GetInterface(clr::kClsidRuntimeHost, clr::kIidRuntimeHost,
                                  reinterpret_cast<LPVOID*>(&RuntimeHost));
    if (RuntimeHost != nullptr) RuntimeHost->Start();
    return status;
}

void StopRuntime()
{
    if (RuntimeHost != nullptr) {
        SendCommand(String(TEXT("quit")));
        RuntimeHost->Stop();
    }
    if (RuntimeInfo != nullptr) {
        RuntimeInfo->Release();
        RuntimeInfo = nullptr;
    }
    if (RuntimeHost != nullptr) {
        RuntimeHost->Release();
        RuntimeHost = nullptr;
    }
}

void ReleaseMetaHost()
{
    if (MetaHost != nullptr) {
        MetaHost->Release();
        MetaHost = nullptr;
    }
}

UINT SendCommand(const String& command, HRESULT* status)
{
    // Stays 0 if the call fails before the method yields a value.
    DWORD result = 0;
    if (RuntimeHost == nullptr) {
        if (status != nullptr) *status = E_POINTER;
        return 0;
    }
    const HRESULT delivered = RuntimeHost->ExecuteInDefaultAppDomain(
        clr::kComponentAssembly, clr::kComponentType, clr::kComponentMethod, command.c_str(), &result);
    if (status != nullptr) *status = delivered;
    return result;
}

String FormatInitCommand(HWND window)
{
    // Window handles carry only 32 significant bits, also in 64-bit processes. Handle 0x00010A2C
    // gives "init:68140", and 0xFFFF0001 gives "init:-65535".
    const auto low32 = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    String command(TEXT("init:"));
    command << static_cast<int>(low32);
    return command;
}
