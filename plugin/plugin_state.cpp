#include "plugin/plugin_state.h"

#include "bridge/runtime_host.h"
#include "plugin/view_texts.h"

// Built in this order when the library is attached: HintText, then
// CurrentText as its copy, then the meta host. Destroyed in reverse.
String HintText(TEXT("输入房间号并点击启动按钮开始运行"));
String CurrentText(HintText);
ICLRMetaHost* MetaHost = CreateMetaHost();

bool TextChanged = true;
bool SettingsChanged = false;
XElement* SettingsElement = nullptr;
HWND NotifyWindow = nullptr;
HINSTANCE ModuleInstance = nullptr;
ICLRRuntimeInfo* RuntimeInfo = nullptr;
ICLRRuntimeHost* RuntimeHost = nullptr;
std::uint64_t TextVersion = 1;
std::uint64_t SettingsVersion = 0;
bool ConfigurationOpen = false;

std::recursive_mutex& StateMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void RestoreInitialState()
{
    STATE_LOCK();
    CurrentText = HintText;
    TextChanged = true;
    SettingsChanged = false;
    SettingsElement = nullptr;
    TextVersion = 1;
    SettingsVersion = 0;
    Views.Clear();
    ConfigurationOpen = false;
}
