// _waccess with the system's backslash paths.
#include <errno.h>
#include <gtest/gtest.h>
#include <io.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A fresh folder that is the current directory for the test's duration.
class WaccessTest : public ::testing::Test {
protected:
    // The folder name carries the process id, so two test processes running at once never share or
    // delete each other's files.
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() / ("win32-waccess-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "plugins" / "MirovanMusic");
        std::ofstream(folder_ / "plugins" / "MirovanMusic" / "MirovanMusicBLL.dll") << "x";
        std::ofstream(folder_ / u8"点歌.txt") << "x";
        // Done last: the relative paths in the tests only resolve from inside this folder, and
        // saved_ already holds the way back.
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        // Leave the folder before removing it; with its working directory deleted, the process
        // would fail at the next current_path() call.
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path saved_;
    std::filesystem::path folder_;
};

struct Case {
    const char16_t* path;
    int expected;
};

TEST_F(WaccessTest, FindsFilesByRelativeAndBackslashPaths)
{
    const Case cases[] = {
        {u".\\plugins\\MirovanMusic\\MirovanMusicBLL.dll", 0},
        {u"plugins\\MirovanMusic\\MirovanMusicBLL.dll", 0},
        {u"./plugins/MirovanMusic/MirovanMusicBLL.dll", 0},
        {u"plugins\\MirovanMusic", 0},
        {u"\u70B9\u6B4C.txt", 0},
        {u".\\plugins\\MirovanMusic\\Newtonsoft.Json.dll", -1},
        {u"plugins\\Other\\MirovanMusicBLL.dll", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_waccess(c.path, 0), c.expected) << std::filesystem::path(c.path).string();
    }
}

TEST_F(WaccessTest, AbsolutePathWithBackslashes)
{
    std::u16string path = (folder_ / "plugins" / "MirovanMusic" / "MirovanMusicBLL.dll").u16string();
    // Every separator is replaced, the leading root slash included: /tmp/a becomes \tmp\a.
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
    EXPECT_EQ(_waccess(path.c_str(), 0), 0);
}

TEST_F(WaccessTest, MissingFileSetsErrno)
{
    errno = 0;
    EXPECT_EQ(_waccess(u"missing.dll", 0), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(_waccess(nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    // The file exists, so this -1 can only come from the mode.
    EXPECT_EQ(_waccess(u"\u70B9\u6B4C.txt", 1), -1);  // execute is not a C runtime mode
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
