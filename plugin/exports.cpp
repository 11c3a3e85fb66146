// Start-up and shut-down of the plug-in.
#include "plugin/exports.h"

#include <io.h>

#include "bridge/notify_window.h"
#include "bridge/runtime_host.h"
#include "plugin/plugin_names.h"
#include "plugin/plugin_state.h"
#include "plugin/startup_messages.h"
#include "settings/configuration.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"

namespace {

void ShowStartupMessage(const WCHAR* text)
{
    OBSMessageBox(nullptr, text, nullptr, 0);
}

bool FileExists(const WCHAR* path)
{
    return _waccess(path, 0) == 0;
}

// Steps 3 to 5: the runtime, then the notification window. Any fault here
// ends start-up with message 128.
enum class GuardedStart { Started, RuntimeRequestFailed, Fault };

GuardedStart StartRuntimeAndWindow()
{
    try {
        if (MetaHost == nullptr) return GuardedStart::Fault;
        if (FAILED(StartRuntime())) return GuardedStart::RuntimeRequestFailed;
        if (RuntimeHost == nullptr) return GuardedStart::Fault;
        CreateNotifyWindow();
        return GuardedStart::Started;
    } catch (...) {
        return GuardedStart::Fault;
    }
}

}  // namespace

PLUGIN_EXPORT bool LoadPlugin()
{
    try {
        if (!FileExists(kComponentAssemblyPath)) ShowStartupMessage(kMessageComponentMissing);
        if (!FileExists(kComponentJsonPath)) ShowStartupMessage(kMessageJsonMissing);

        switch (StartRuntimeAndWindow()) {
            case GuardedStart::RuntimeRequestFailed:
                ShowStartupMessage(kMessageRuntimeRequestFailed);
                return false;
            case GuardedStart::Fault:
                ShowStartupMessage(kMessageRuntimeFault);
                return false;
            case GuardedStart::Started:
                break;
        }

        InitColorControl(ModuleInstance);
        if (API != nullptr)
            API->RegisterImageSourceClass(kPluginName, kSourceDisplayName, CreateSource, ConfigureTextSource);
        return true;
    } catch (...) {
        // Nothing may cross into the host.
        return false;
    }
}

PLUGIN_EXPORT void UnloadPlugin()
{
    try {
        StopRuntime();
        // No render may run on in this library once it is gone.
        render_worker::Shutdown();
        // The window procedure lives in this library: no message may reach it
        // once the library is gone, and a later start-up must be able to
        // register the class and create the window again.
        if (DestroyNotifyWindow()) {
            ReleaseMetaHost();
        } else {
            // The window stays, and so does the library, for good: a host
            // that loads it again gets this library as it is, its static
            // objects not built again. It is left as a fresh load leaves it
            // (the meta host made, the shared state at its start), so that the
            // next start-up works.
            RestoreInitialState();
        }
    } catch (...) {
    }
}

PLUGIN_EXPORT const WCHAR* GetPluginName()
{
    return kPluginName;
}

PLUGIN_EXPORT const WCHAR* GetPluginDescription()
{
    return kPluginDescription;
}

PLUGIN_EXPORT void WaitForPendingRenders(ImageSource* source)
{
    try {
        if (auto* own = dynamic_cast<MirovanMusicImage*>(source)) own->WaitForPendingRenders();
    } catch (...) {
    }
}
