// `run SCENE`: the scene's sources are created from the scene file, started,
// rendered by the video thread while the UI thread pumps messages, stopped
// and destroyed; the scene file is saved.
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "hostapp/backdrop.h"
#include "hostapp/host_commands.h"
#include "hostapp/host_session.h"
#include "hostapp/message_pump.h"
#include "hostapp/output_files.h"
#include "hostapp/png_writer.h"
#include "hostapp/rendered_source.h"
#include "hostapp/scene_file.h"
#include "hostapp/utf_text.h"
#include "hostapp/video_thread.h"
#include "platform/obsapi/source_registry.h"

namespace {

// Time for a notification under way when "stop" was sent to arrive.
constexpr unsigned kSettleMilliseconds = 100;

int Refuse(const std::string& message, int code)
{
    HostLog(message);
    std::fprintf(stderr, "mirovan-host: %s\n", message.c_str());
    return code;
}

struct SourceDeleter {
    void operator()(ImageSource* source) const { delete source; }
};
using SourceOwner = std::unique_ptr<ImageSource, SourceDeleter>;

// The scene's sources, made by their classes' creation callbacks; null and
// `error` when a class is unknown or a callback makes nothing.
bool CreateSources(const SceneLayout& layout, std::vector<SourceOwner>* owners,
                   std::vector<RenderedSource>* live, std::string* error, int* code)
{
    for (const SceneSource& s : layout.sources) {
        SourceClassRecord record;
        if (!FindSourceClass(AsWide(s.className), &record) || record.createProc == nullptr) {
            *error = "source \"" + Utf16ToUtf8(s.name) + "\" is of class \"" + Utf16ToUtf8(s.className) +
                     "\", which no plug-in registered";
            *code = kExitBadInput;
            return false;
        }
        XElement* data = s.element->GetElement(TEXT("data"));
        if (data == nullptr) data = s.element->CreateElement(TEXT("data"));
        ImageSource* made = record.createProc(data);
        if (made == nullptr) {
            *error = "the plug-in made no source for \"" + Utf16ToUtf8(s.name) + "\"";
            *code = kExitFailed;
            return false;
        }
        owners->emplace_back(made);
        RenderedSource r;
        r.name = s.name;
        r.source = made;
        r.pos = s.pos;
        r.size = s.size;
        if (r.size.x <= 0.0f || r.size.y <= 0.0f) r.size = made->GetBaseSize();
        HostLog("created source \"" + Utf16ToUtf8(s.name) + "\" at " + std::to_string(r.pos.x) + ", " +
                std::to_string(r.pos.y) + " size " + std::to_string(r.size.x) + " x " +
                std::to_string(r.size.y));
        live->push_back(std::move(r));
    }
    return true;
}

bool WriteTextures(const std::vector<RenderedSource>& live, const std::filesystem::path& outDir, int* written,
                   std::string* error)
{
    for (const RenderedSource& s : live) {
        if (s.lastTexture.Empty()) {
            HostLog("source \"" + Utf16ToUtf8(s.name) + "\" drew no texture", true);
            continue;
        }
        if (!WritePng(outDir / TextureFileName(s.name), s.lastTexture.width, s.lastTexture.height,
                      s.lastTexture.pixels.data(), error)) {
            return false;
        }
        ++*written;
    }
    return true;
}

}  // namespace

int RunScene(const HostOptions& options, const HostPaths& paths)
{
    XConfig config;
    SceneLayout layout;
    std::string error;
    if (!OpenSceneFile(paths.scene, &config, &layout, &error)) return Refuse(error, kExitBadInput);
    if (!paths.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(paths.outDir, ec);
        if (ec || !std::filesystem::is_directory(paths.outDir, ec))
            return Refuse("can't make the output folder " + PathText(paths.outDir), kExitBadInput);
    }

    std::unique_ptr<HostSession> session = HostSession::Open(paths.hostFolder, paths.logFile, &error);
    if (!session) return Refuse(error, kExitFailed);
    SoftwareGraphics& graphics = session->Graphics();
    if (!graphics.ResizeFrame(layout.width, layout.height))
        return Refuse("no memory for a frame of " + std::to_string(layout.width) + " x " +
                          std::to_string(layout.height),
                      kExitFailed);
    std::unique_ptr<Texture> backdrop =
        MakeBackdrop(graphics, layout.height, layout.backdropTop, layout.backdropBottom);

    int code = kExitDone;
    std::vector<SourceOwner> owners;
    std::vector<RenderedSource> live;
    if (!CreateSources(layout, &owners, &live, &error, &code)) return Refuse(error, code);

    for (RenderedSource& s : live) s.source->StartComponent();

    VideoPlan plan;
    plan.fps = options.fps;
    plan.frames = FramesToRender(options);
    plan.outDir = paths.outDir;
    plan.every = options.every;
    HostLog("running " + std::to_string(plan.frames) + " frames at " + std::to_string(options.fps) + " fps");
    VideoThread video(graphics, live, backdrop.get(), plan);
    video.Start();
    PumpMessagesUntil([&video] { return video.Finished(); });
    video.Join();

    for (RenderedSource& s : live) s.source->StopComponent();
    PumpMessagesFor(kSettleMilliseconds);

    if (!video.Error().empty()) {
        HostLog(video.Error(), true);
        code = kExitFailed;
    }
    int textures = 0;
    if (!paths.outDir.empty() && !WriteTextures(live, paths.outDir, &textures, &error)) {
        HostLog(error, true);
        code = kExitFailed;
    }
    live.clear();
    while (!owners.empty()) owners.pop_back();  // the last created goes first
    backdrop.reset();

    if (!SaveSceneFile(paths.scene, &config, &error)) {
        HostLog(error, true);
        code = kExitFailed;
    }
    std::printf("rendered %ld frames of %u x %u at %g fps from %zu sources\n", video.FramesRendered(),
                layout.width, layout.height, options.fps, layout.sources.size());
    if (!paths.outDir.empty()) {
        std::printf("wrote %ld frame pictures and %d texture pictures to %s\n", video.FramesWritten(),
                    textures, PathText(paths.outDir).c_str());
    }
    std::printf("saved %s\nlog %s\n", PathText(paths.scene).c_str(), PathText(paths.logFile).c_str());
    HostLog("run finished");
    return code;
}
