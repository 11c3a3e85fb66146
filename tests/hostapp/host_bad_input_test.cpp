// Bad command lines, files and folders: a clear message, a non-zero exit and
// no crash, every time.
#include <gtest/gtest.h>

#include <functional>

#include "tests/hostapp/host_process.h"
#include "tests/hostapp/test_scene.h"

namespace hosttest {
namespace {

// One way to misuse the host. The test creates the folder, lets prepare put files in it, runs the
// host with args and compares the exit code and the message.
struct BadInput {
    const char* name;
    HostFolder::Contents contents;
    // Runs once the folder exists and before the host starts; nullptr where nothing has to be
    // added.
    std::function<void(const HostFolder&)> prepare;
    std::vector<std::string> args;  // "SCENE" stands for the folder's scene file
    // In the table 2 goes with a bad command line, scene or output folder, and 1 with a plug-in
    // folder or library that can't be used.
    int exitCode;
    const char* message;  // on stderr
};

// Only builds the path. The MissingSceneFile case relies on that: it passes this path without
// anything having written the file.
std::string ScenePath(const HostFolder& h)
{
    return (h.Path() / "scene.xconfig").string();
}

// Has the signature of BadInput::prepare, so rows can name it directly. They use it when the
// failure has to come from something other than the scene.
void GoodScene(const HostFolder& h)
{
    WriteText(ScenePath(h), TestScene());
}

// gtest prints a case's parameter; the name says it all.
void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

class HostBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(HostBadInputTest, RefusesClearly)
{
    const BadInput& c = GetParam();
    HostFolder host(c.contents);
    // Calling an empty std::function throws std::bad_function_call, so rows with nullptr are
    // skipped here.
    if (c.prepare) c.prepare(host);
    std::vector<std::string> args;
    // The folder's path is known only now, so the table holds a placeholder. It is replaced only
    // where it is the whole argument.
    for (const std::string& a : c.args) args.push_back(a == "SCENE" ? ScenePath(host) : a);
    const HostRun run = host.Run(args);
    // Checked apart from the exit code, so that a crash is reported as one and not just as a wrong
    // number.
    EXPECT_FALSE(run.crashed) << run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << "stderr: " << run.err;
}

const HostFolder::Contents kPlugin = HostFolder::Contents::WithPlugin;
// Enough for errors in the command line. These rows expect 2, not the 1 of a missing plug-in
// folder, so they also prove that the arguments are checked before plug-ins are looked for.
const HostFolder::Contents kBare = HostFolder::Contents::ExecutableOnly;

INSTANTIATE_TEST_SUITE_P(
    Cases, HostBadInputTest,
    ::testing::Values(
        BadInput{"NoCommand", kBare, nullptr, {}, 2, "no command given"},
        BadInput{"UnknownCommand", kBare, nullptr, {"play"}, 2, "unknown command \"play\""},
        BadInput{"RunWithoutScene", kBare, nullptr, {"run"}, 2, "run needs a scene file"},
        BadInput{"FramesAndSeconds",
                 kBare,
                 GoodScene,
                 {"run", "SCENE", "--frames", "3", "--seconds", "1"},
                 2,
                 "not both"},
        BadInput{"ZeroFps", kBare, GoodScene, {"run", "SCENE", "--fps", "0"}, 2, "--fps needs a number"},
        BadInput{"FramesNotANumber",
                 kBare,
                 GoodScene,
                 {"run", "SCENE", "--frames", "ten"},
                 2,
                 "--frames needs a whole number"},
        BadInput{
            "EveryWithoutOut", kBare, GoodScene, {"run", "SCENE", "--every", "2"}, 2, "--every needs --out"},
        BadInput{"MissingSceneFile", kPlugin, nullptr, {"run", "SCENE"}, 2, "no scene file"},
        BadInput{
            "MalformedSceneFile",
            kPlugin,
            [](const HostFolder& h) { WriteText(ScenePath(h), "scene {\n    width : \"unterminated\n"); },
            {"run", "SCENE"},
            2,
            "scene.xconfig: line 2: "},
        BadInput{"NotAScene",
                 kPlugin,
                 [](const HostFolder& h) { WriteText(ScenePath(h), "other {\n}\n"); },
                 {"run", "SCENE"},
                 2,
                 "no \"scene\" element"},
        BadInput{"SourceWithoutClass",
                 kPlugin,
                 [](const HostFolder& h) {
                     // Well-formed and with a source in it, so the only thing wrong is that the
                     // source names no class.
                     WriteText(
                         ScenePath(h),
                         "scene {\n    sources {\n        a {\n            x : 1\n        }\n    }\n}\n");
                 },
                 {"run", "SCENE"},
                 2,
                 "source \"a\" has no class"},
        BadInput{"UnknownClass",
                 kPlugin,
                 [](const HostFolder& h) {
                     // The plug-in folder is present in this case, so the class is looked up among
                     // registered ones and not found.
                     WriteText(ScenePath(h),
                               "scene {\n    sources {\n        a {\n            class : \"Nope\"\n        "
                               "}\n    }\n}\n");
                 },
                 {"run", "SCENE"},
                 2,
                 "class \"Nope\", which no plug-in registered"},
        BadInput{"UnknownSourceName",
                 kPlugin,
                 GoodScene,
                 {"configure", "SCENE", "没有这个"},
                 2,
                 "the scene has no source \"没有这个\" (its sources: \"点歌台\")"},
        BadInput{"MissingPluginsFolder", kBare, GoodScene, {"run", "SCENE"}, 1, "there is no plug-in folder"},
        BadInput{"MissingPluginsFolderInfo", kBare, nullptr, {"info"}, 1, "there is no plug-in folder"},
        BadInput{"TextFileAsPlugin",
                 kPlugin,
                 [](const HostFolder& h) { WriteText(h.Path() / "plugins" / "notes.so", "not a library\n"); },
                 {"info"},
                 1,
                 "notes.so can't be loaded as a library"},
        BadInput{"LibraryThatIsNoPlugin",
                 kPlugin,
                 [](const HostFolder& h) {
                     // The scene has to be good, or the run could end with a complaint about the
                     // scene instead. Unlike the text file in the case before, the copied library
                     // is refused for the export it lacks, not for failing to load.
                     GoodScene(h);
                     std::filesystem::copy_file(MIROVAN_NOT_A_PLUGIN, h.Path() / "plugins" / "helper.so");
                 },
                 {"run", "SCENE"},
                 1,
                 "helper.so is not a plug-in: it exports no LoadPlugin"},
        BadInput{"UnwritableOutFolder",
                 kPlugin,
                 GoodScene,
                 {"run", "SCENE", "--out", "/proc/no-such-place"},
                 2,
                 "can't make the output folder"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(HostHelpTest, HelpListsTheCommands)
{
    // Help has to work without any plug-in folder, so the bare executable is enough.
    HostFolder host(HostFolder::Contents::ExecutableOnly);
    const HostRun run = host.Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"info", "run SCENE", "configure SCENE SOURCE", "--frames", "--seconds", "--fps",
                             "--out", "--every", "--log"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

TEST(HostHelpTest, EachCommandHasItsOwnUsage)
{
    HostFolder host(HostFolder::Contents::ExecutableOnly);
    // hasNot keeps one command's help from listing another's options. The entry "  info" has two
    // leading spaces so that it matches the command's line in a list and not the word inside a
    // sentence.
    const struct {
        std::vector<std::string> args;
        std::vector<const char*> has, hasNot;
    } table[] = {
        {{"--help"}, {"info", "run SCENE", "configure SCENE SOURCE", "MIROVAN_TIME_SCALE"}, {}},
        {{"run", "--help"},
         {"run SCENE", "--frames", "--seconds", "--fps", "--out", "--every", "--log", "MIROVAN_TIME_SCALE"},
         {"configure SCENE SOURCE", "  info"}},
        {{"configure", "--help"},
         {"configure SCENE SOURCE", "DISPLAY", "accepted", "--log"},
         {"--frames", "run SCENE"}},
        {{"info", "-h"}, {"info", "--log"}, {"--frames", "configure SCENE"}},
    };
    for (const auto& row : table) {
        const HostRun run = host.Run(row.args);
        EXPECT_EQ(run.exitCode, 0) << row.args[0];
        for (const char* word : row.has)
            EXPECT_NE(run.out.find(word), std::string::npos) << row.args[0] << ": " << word;
        // Here npos is the wanted result: the word must not appear.
        for (const char* word : row.hasNot)
            EXPECT_EQ(run.out.find(word), std::string::npos) << row.args[0] << ": " << word;
    }
}

TEST(HostInfoTest, LogThatCantBeWrittenGoesToStderrWithOneWarning)
{
    HostFolder host(HostFolder::Contents::WithPlugin);
    // A folder where the log file would be: it can't be written, whoever runs it.
    std::filesystem::create_directory(host.Path() / "mirovan-host.log");
    const HostRun run = host.Run({"info"});
    // A log that can't be opened is no reason to fail: the command still does its work and exits
    // with 0.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("MirovanMusic.so: MirovanTV点歌插件"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("log: stderr"), std::string::npos) << run.out;
    const std::string warning = "mirovan-host: can't write the log file " +
                                (host.Path() / "mirovan-host.log").string() +
                                "; the log goes to stderr instead";
    EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    // The first and the last match are at the same place only if there is one. Both would also be
    // npos with no match at all, which the check before this one rules out.
    EXPECT_EQ(run.err.find("can't write"), run.err.rfind("can't write")) << "one warning: " << run.err;
    // The log's own lines must really arrive on stderr, not just the warning that they will.
    EXPECT_NE(run.err.find("mirovan-host: loading plug-in MirovanMusic.so"), std::string::npos) << run.err;
}

TEST(HostInfoTest, InfoNamesThePluginAndItsClass)
{
    HostFolder host(HostFolder::Contents::WithPlugin);
    const HostRun run = host.Run({"info"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The output must give the library's file name together with the name and description the
    // plug-in reports, so it has to have been loaded and not just found.
    EXPECT_NE(run.out.find("MirovanMusic.so: MirovanTV点歌插件 - MirovanTV点歌"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("MirovanTV点歌插件 (MirovanTV点歌源), configurable"), std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace hosttest
