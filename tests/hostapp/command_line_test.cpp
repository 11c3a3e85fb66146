// The host's command line, its output file names and the backdrop colours.
#include <gtest/gtest.h>

#include "hostapp/backdrop.h"
#include "hostapp/command_line.h"
#include "hostapp/output_files.h"

namespace {

// A command line and what it must parse to. The members are filled by position in the table, so
// their order has to match the rows.
struct GoodLine {
    std::vector<std::string> args;
    HostCommand command;
    long frames;  // FramesToRender
    std::string scene, source, out, log;
    long every;
};

TEST(CommandLineTest, ReadsGoodLines)
{
    // 150 frames is the result when neither --frames nor --seconds is given. Seconds are
    // multiplied by the rate: 2 at 12.5 gives 25, and 0.01 at 10 gives 0.1, which still renders 1
    // frame. After a bare -- an argument is taken as the scene even if it starts with dashes.
    const GoodLine table[] = {
        {{"--help"}, HostCommand::Help, 150, "", "", "", "", 1},
        {{"run", "--help"}, HostCommand::Help, 150, "", "", "", "", 1},
        {{"info"}, HostCommand::Info, 150, "", "", "", "", 1},
        {{"info", "--log", "x.log"}, HostCommand::Info, 150, "", "", "", "x.log", 1},
        {{"run", "s.xconfig"}, HostCommand::Run, 150, "s.xconfig", "", "", "", 1},
        {{"run", "s.xconfig", "--frames", "7"}, HostCommand::Run, 7, "s.xconfig", "", "", "", 1},
        {{"run", "--seconds=2", "s", "--fps", "12.5"}, HostCommand::Run, 25, "s", "", "", "", 1},
        {{"run", "s", "--seconds", "0.01", "--fps", "10"}, HostCommand::Run, 1, "s", "", "", "", 1},
        {{"run", "s", "--out", "pics", "--every", "3"}, HostCommand::Run, 150, "s", "", "pics", "", 3},
        {{"run", "--", "--odd-name"}, HostCommand::Run, 150, "--odd-name", "", "", "", 1},
        {{"configure", "s", "点歌台"}, HostCommand::Configure, 150, "s", "点歌台", "", "", 1},
    };
    for (const GoodLine& row : table) {
        const ParsedCommandLine parsed = ParseCommandLine(row.args);
        // Stops the test on failure because the options are dereferenced next.
        ASSERT_TRUE(parsed.options) << row.args[0] << ": " << parsed.error;
        const HostOptions& o = *parsed.options;
        EXPECT_EQ(o.command, row.command) << row.args.size();
        // Help rows are checked for the command only; their other columns are never compared.
        if (o.command == HostCommand::Help) continue;
        EXPECT_EQ(FramesToRender(o), row.frames) << row.args.back();
        EXPECT_EQ(o.scene, row.scene);
        EXPECT_EQ(o.source, row.source);
        EXPECT_EQ(o.outDir, row.out);
        EXPECT_EQ(o.logFile, row.log);
        EXPECT_EQ(o.every, row.every);
    }
}

TEST(CommandLineTest, RefusesBadLinesWithTheReason)
{
    // Each reason is a fragment of the expected message. The limits sit right beside accepted
    // values: 241 is refused as a rate, while 240 passes and fails only in combination, as 86400 *
    // 240 is 20736000 frames. "nan" and "2x" are there because a lenient number parser would take
    // them.
    const std::pair<std::vector<std::string>, const char*> table[] = {
        {{}, "no command given"},
        {{"start"}, "unknown command \"start\""},
        {{"run"}, "run needs a scene file"},
        {{"configure", "s"}, "configure needs a scene file and a source name"},
        {{"info", "extra"}, "unexpected argument \"extra\""},
        {{"run", "a", "b"}, "unexpected argument \"b\""},
        {{"run", "s", "--frames"}, "--frames needs a value"},
        {{"run", "s", "--frames", "0"}, "--frames needs a whole number"},
        {{"run", "s", "--frames", "-3"}, "--frames needs a whole number"},
        {{"run", "s", "--frames", "2x"}, "--frames needs a whole number"},
        {{"run", "s", "--frames", "99999999999"}, "--frames needs a whole number"},
        {{"run", "s", "--seconds", "0"}, "--seconds needs a number"},
        {{"run", "s", "--seconds", "nan"}, "--seconds needs a number"},
        {{"run", "s", "--seconds", "1e9"}, "--seconds needs a number"},
        {{"run", "s", "--fps", "241"}, "--fps needs a number"},
        {{"run", "s", "--fps", "-1"}, "--fps needs a number"},
        {{"run", "s", "--every", "0"}, "--every needs a whole number"},
        {{"run", "s", "--every", "2"}, "--every needs --out"},
        {{"run", "s", "--out", ""}, "--out needs a folder"},
        {{"run", "s", "--log="}, "--log needs a file name"},
        {{"run", "s", "--frames", "2", "--seconds", "1"}, "not both"},
        {{"run", "s", "--seconds", "86400", "--fps", "240"}, "more than 10000000 frames"},
        {{"run", "s", "--colour", "red"}, "unknown option --colour"},
        {{"info", "--fps", "3"}, "--fps belongs to the run command"},
        {{"configure", "s", "x", "--out", "d"}, "--out belongs to the run command"},
    };
    for (const auto& [args, reason] : table) {
        const ParsedCommandLine parsed = ParseCommandLine(args);
        EXPECT_FALSE(parsed.options) << reason;
        // Searched as a substring, so the rest of the wording may change without breaking the
        // test.
        EXPECT_NE(parsed.error.find(reason), std::string::npos) << "got: " << parsed.error;
    }
}

TEST(OutputFilesTest, NamesFramesAndTextures)
{
    // Padding to six digits keeps the names in frame order when sorted; a longer number is written
    // in full, not cut.
    EXPECT_EQ(FrameFileName(1).string(), "frame-000001.png");
    EXPECT_EQ(FrameFileName(123456).string(), "frame-123456.png");
    EXPECT_EQ(FrameFileName(1234567).string(), "frame-1234567.png");
    // Each character that can't stand in a file name becomes one underscore, so the length is
    // kept: the six after y give six underscores. The dots of ".." stay, as the prefix makes them
    // part of a longer name.
    const std::pair<std::u16string, std::u16string> table[] = {
        {u"点歌台", u"texture-点歌台.png"},
        {u"a/b\\c", u"texture-a_b_c.png"},
        {u"x:y*?\"<>|", u"texture-x_y______.png"},
        {u"tab\there", u"texture-tab_here.png"},
        {u"..", u"texture-...png"},
    };
    for (const auto& [name, file] : table) EXPECT_EQ(TextureFileName(name).u16string(), file);
}

TEST(BackdropTest, BlendsEachChannel)
{
    EXPECT_EQ(BlendColor(0xFF000000u, 0xFFFFFFFFu, 0.0), 0xFF000000u);
    EXPECT_EQ(BlendColor(0xFF000000u, 0xFFFFFFFFu, 1.0), 0xFFFFFFFFu);
    // Halfway between 0 and 255 is 127.5, which must round up to 128, or 0x80.
    EXPECT_EQ(BlendColor(0xFF000000u, 0xFFFFFFFFu, 0.5), 0xFF808080u);
    // Alpha is blended like the colours, and the channels move in opposite directions: red rises
    // from 0x10 to 0x20 while blue falls from 0x30 to 0x20.
    EXPECT_EQ(BlendColor(0x00102030u, 0xFF302010u, 0.5), 0x80202020u);
}

}  // namespace
