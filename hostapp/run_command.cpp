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

// Logs the message and hands back the exit code, so a caller can report and leave in one return
// statement. RunScene uses it up to the moment the sources start; after that it logs failures
// itself and carries on, because there is cleanup to do.
int Refuse(const std::string& message, int code)
{
    HostLog(message, true);
    return code;
}

// Deletes a source through its base class pointer. The SourceOwner is the one owner;
// RenderedSource holds a raw pointer to the same object, so the owner has to outlive it.
struct SourceDeleter {
    void operator()(ImageSource* source) const { delete source; }
};
using SourceOwner = std::unique_ptr<ImageSource, SourceDeleter>;

// The scene's sources, made by their classes' creation callbacks; null and
// `error` when a class is unknown or a callback makes nothing.
// A number of frame pixels as a user writes it: "40", "40.5".
std::string Pixels(float value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 640.0f gives "640", and 0.1f gives
    // "0.1" although its double value is slightly off.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A box given without the base size that the box scales is drawn stretched
// from the default base size: said once, with the way out.
void WarnOfMissingBaseSize(const SceneSource& s, XElement* data, const ImageSource& made,
                           const std::filesystem::path& scene)
{
    // With either side 0, CreateSources uses the base size as the box, so nothing is stretched and
    // there is nothing to warn of.
    if (s.size.x <= 0.0f || s.size.y <= 0.0f) return;
    // Both keys are needed to keep quiet; one alone still leaves a side to the default.
    if (XElementAccess::HasKey(data, TEXT("baseSizeCX")) && XElementAccess::HasKey(data, TEXT("baseSizeCY")))
        return;
    const Vect2 base = made.GetBaseSize();
    const std::string name = Utf16ToUtf8(s.name);
    HostLog("source \"" + name + "\" has a box of " + Pixels(s.size.x) + " x " + Pixels(s.size.y) +
                " but no base size (baseSizeCX, baseSizeCY in its data), so it is drawn stretched from " +
                Pixels(base.x) + " x " + Pixels(base.y) + "; configure it once to measure its base size: " +
                "mirovan-host configure " + PathText(scene) + " \"" + name + "\"",
            true);
}

// Makes the sources in file order, adding to `owners` and `live` together. On failure the sources
// made so far stay in `owners`, and the caller frees them by letting it go.
bool CreateSources(const SceneLayout& layout, const std::filesystem::path& scene,
                   std::vector<SourceOwner>* owners, std::vector<RenderedSource>* live, std::string* error,
                   int* code)
{
    for (const SceneSource& s : layout.sources) {
        SourceClassRecord record;
        if (!FindSourceClass(AsWide(s.className), &record) || record.createProc == nullptr) {
            *error = "source \"" + Utf16ToUtf8(s.name) + "\" is of class \"" + Utf16ToUtf8(s.className) +
                     "\", which no plug-in registered";
            *code = kExitBadInput;
            return false;
        }
        // A source without settings gets an empty "data" element in the scene tree itself, so
        // whatever is put there is part of what RunScene saves.
        XElement* data = s.element->GetElement(TEXT("data"));
        if (data == nullptr) data = s.element->CreateElement(TEXT("data"));
        ImageSource* made = record.createProc(data);
        if (made == nullptr) {
            *error = "the plug-in made no source for \"" + Utf16ToUtf8(s.name) + "\"";
            *code = kExitFailed;
            return false;
        }
        // Owned before the warning and the log line, so an exception in either still deletes the
        // source.
        owners->emplace_back(made);
        WarnOfMissingBaseSize(s, data, *made, scene);
        RenderedSource r;
        r.name = s.name;
        r.source = made;
        r.pos = s.pos;
        r.size = s.size;
        // One missing side replaces both: a box of 640 x 0 becomes the whole base size, not 640 by
        // the base height.
        if (r.size.x <= 0.0f || r.size.y <= 0.0f) r.size = made->GetBaseSize();
        HostLog("created source \"" + Utf16ToUtf8(s.name) + "\" at " + Pixels(r.pos.x) + ", " +
                Pixels(r.pos.y) + " size " + Pixels(r.size.x) + " x " + Pixels(r.size.y));
        live->push_back(std::move(r));
    }
    return true;
}

// Reads the snapshots that the video thread fills, so it may run only after Join. The first failed
// write ends it, and `written` then holds the number of files finished before.
bool WriteTextures(const std::vector<RenderedSource>& live, const std::filesystem::path& outDir, int* written,
                   std::string* error)
{
    for (const RenderedSource& s : live) {
        // A source that never drew a sprite is logged and skipped; that doesn't fail the run.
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
    if (!CreateSources(layout, paths.scene, &owners, &live, &error, &code)) return Refuse(error, code);

    for (RenderedSource& s : live) s.source->StartComponent();

    VideoPlan plan;
    plan.fps = options.fps;
    plan.frames = FramesToRender(options);
    plan.outDir = paths.outDir;
    plan.every = options.every;
    plan.keepTextures = !paths.outDir.empty();
    for (const LoadedPlugin& p : session->Plugins()) {
        if (p.started && p.library->WaitForRenders() != nullptr)
            plan.waitForRenders.push_back(p.library->WaitForRenders());
    }
    char fps[32];
    std::snprintf(fps, sizeof fps, "%g", options.fps);
    HostLog("running " + std::to_string(plan.frames) + " frames at " + fps + " fps");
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

    const bool saved = SaveSceneFile(paths.scene, &config, &error);
    if (!saved) {
        HostLog(error, true);
        code = kExitFailed;
    }
    std::printf("rendered %ld frames of %u x %u at %g fps from %zu sources\n", video.FramesRendered(),
                layout.width, layout.height, options.fps, layout.sources.size());
    if (!paths.outDir.empty()) {
        std::printf("wrote %ld frame pictures and %d texture pictures to %s\n", video.FramesWritten(),
                    textures, PathText(paths.outDir).c_str());
    }
    if (saved) std::printf("saved %s\n", PathText(paths.scene).c_str());
    if (!session->LogOnStderr()) std::printf("log %s\n", PathText(paths.logFile).c_str());
    HostLog("run finished");
    return code;
}
