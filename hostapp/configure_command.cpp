// `configure SCENE SOURCE`: the configuration callback of the source's class
// runs on the source's element, on the UI thread; the scene file is saved.
#include <cstdio>
#include <memory>

#include "hostapp/host_commands.h"
#include "hostapp/host_session.h"
#include "hostapp/message_pump.h"
#include "hostapp/scene_file.h"
#include "hostapp/utf_text.h"
#include "platform/obsapi/source_registry.h"

namespace {

constexpr unsigned kSettleMilliseconds = 100;

int Refuse(const std::string& message, int code)
{
    HostLog(message);
    std::fprintf(stderr, "mirovan-host: %s\n", message.c_str());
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
    const bool accepted = record.configProc(source->element);
    PumpMessagesFor(kSettleMilliseconds);
    const std::string result = accepted ? "accepted" : "not accepted";
    HostLog("configuration of \"" + options.source + "\": " + result);
    std::printf("configure \"%s\": %s", options.source.c_str(), result.c_str());
    if (accepted) {
        std::printf(" (cx %s, cy %s)",
                    Utf16ToUtf8(FromWide(source->element->GetString(TEXT("cx"), TEXT("-")))).c_str(),
                    Utf16ToUtf8(FromWide(source->element->GetString(TEXT("cy"), TEXT("-")))).c_str());
    }
    std::printf("\n");

    if (!SaveSceneFile(paths.scene, &config, &error)) return Refuse(error, kExitFailed);
    std::printf("saved %s\n", PathText(paths.scene).c_str());
    return accepted ? kExitDone : kExitFailed;
}
