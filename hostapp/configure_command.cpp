// `configure SCENE SOURCE`: the configuration callback of the source's class
// runs on the source's element, on the UI thread. Accepted, the scene file is
// saved; not accepted, nothing is saved, and the lines the plug-in logged
// during the configuration (the component's reason) go to stderr.
#include <cstdio>
#include <memory>
#include <vector>

#include "hostapp/host_commands.h"
#include "hostapp/host_session.h"
#include "hostapp/message_pump.h"
#include "hostapp/scene_file.h"
#include "hostapp/utf_text.h"
#include "platform/obsapi/host_log.h"
#include "platform/obsapi/source_registry.h"

namespace {

constexpr unsigned kSettleMilliseconds = 100;

int Refuse(const std::string& message, int code)
{
    HostLog(message, true);
    return code;
}

}  // namespace

int RunConfigure(const HostOptions& options, const HostPaths& paths)
{
    XConfig config;
    SceneLayout layout;
    std::string error;
    if (!OpenSceneFile(paths.scene, &config, &layout, &error)) return Refuse(error, kExitBadInput);
    const SceneSource* source = FindSceneSource(layout, Utf8ToUtf16(options.source));
    if (source == nullptr) {
        return Refuse(
            "the scene has no source \"" + options.source + "\" (its sources: " + SourceNames(layout) + ")",
            kExitBadInput);
    }

    std::unique_ptr<HostSession> session = HostSession::Open(paths.hostFolder, paths.logFile, &error);
    if (!session) return Refuse(error, kExitFailed);
    SourceClassRecord record;
    if (!FindSourceClass(AsWide(source->className), &record)) {
        return Refuse("source \"" + options.source + "\" is of class \"" + Utf16ToUtf8(source->className) +
                          "\", which no plug-in registered",
                      kExitBadInput);
    }
    if (record.configProc == nullptr) {
        return Refuse("the class \"" + Utf16ToUtf8(source->className) + "\" has no configuration",
                      kExitBadInput);
    }

    HostLog("configuring source \"" + options.source + "\"");
    ClearCapturedLog();
    const bool accepted = record.configProc(source->element);
    PumpMessagesFor(kSettleMilliseconds);
    const std::vector<WideString> logged = CapturedLog();
    const std::string result = accepted ? "accepted" : "not accepted";
    HostLog("configuration of \"" + options.source + "\": " + result);
    std::printf("configure \"%s\": %s", options.source.c_str(), result.c_str());
    if (accepted) {
        std::printf(" (cx %s, cy %s)",
                    Utf16ToUtf8(FromWide(source->element->GetString(TEXT("cx"), TEXT("-")))).c_str(),
                    Utf16ToUtf8(FromWide(source->element->GetString(TEXT("cy"), TEXT("-")))).c_str());
    }
    std::printf("\n");
    if (!accepted) {
        // Why, as far as the plug-in and its component said.
        if (!LogEchoes()) {
            for (const WideString& line : logged) {
                // The host's own lines and message boxes are on stderr already.
                if (line.rfind(TEXT("mirovan-host: "), 0) == 0 || line.rfind(TEXT("message box: "), 0) == 0)
                    continue;
                std::fprintf(stderr, "%s\n", Utf16ToUtf8(FromWide(line.c_str())).c_str());
            }
        }
        std::printf("not saved: %s is unchanged\n", PathText(paths.scene).c_str());
        return kExitFailed;
    }

    if (!SaveSceneFile(paths.scene, &config, &error)) return Refuse(error, kExitFailed);
    std::printf("saved %s\n", PathText(paths.scene).c_str());
    return kExitDone;
}
