#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/obsapi/host_log.h"

namespace {

std::u16string Text(const String& s)
{
    return std::u16string(s.c_str());
}

TEST(FormatText, IntegerConversions)
{
    EXPECT_EQ(Text(FormatText(u"%u", 4294967295u)), u"4294967295");
    EXPECT_EQ(Text(FormatText(u"%d|%i|%d", -5, 7, INT_MIN)), u"-5|7|-2147483648");
    EXPECT_EQ(Text(FormatText(u"%x %X %08x %#x", 255u, 255u, 48879u, 16u)), u"ff FF 0000beef 0x10");
    EXPECT_EQ(Text(FormatText(u"%ld %lu", -2147483647L, 4294967295UL)), u"-2147483647 4294967295");
    EXPECT_EQ(Text(FormatText(u"%lld %llu", -9223372036854775807LL, 18446744073709551615ULL)),
              u"-9223372036854775807 18446744073709551615");
    EXPECT_EQ(Text(FormatText(u"%zu %hd %hhu", size_t{42}, 65537, 257)), u"42 1 1");
    EXPECT_EQ(Text(FormatText(u"[%5d][%-5d][%+d][% d][%05d]", 42, 42, 42, 42, -42)),
              u"[   42][42   ][+42][ 42][-0042]");
    EXPECT_EQ(Text(FormatText(u"[%*d][%-*d][%*d]", 5, 42, 4, 7, -3, 1)), u"[   42][7   ][1  ]");
}

TEST(FormatText, FloatingConversions)
{
    EXPECT_EQ(Text(FormatText(u"%f", 2.5)), u"2.500000");
    EXPECT_EQ(Text(FormatText(u"%.2f|%8.3f|%-8.1f|", 3.14159, 3.14159, 3.14159)), u"3.14|   3.142|3.1     |");
    EXPECT_EQ(Text(FormatText(u"%.*f", 1, 2.26)), u"2.3");
    EXPECT_EQ(Text(FormatText(u"%g %g %e %E", 0.0001, 1e20, 12345.678, 0.5)),
              u"0.0001 1e+20 1.234568e+04 5.000000E-01");
    EXPECT_EQ(Text(FormatText(u"%f", static_cast<double>(58.25f))), u"58.250000");  // a float argument
}

TEST(FormatText, TextsAndCharacters)
{
    EXPECT_EQ(Text(FormatText(u"font %s missing", u"宋体")), u"font 宋体 missing");
    EXPECT_EQ(Text(FormatText(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"宋体abc")), u"[   ab][ab   ][宋体]");
    EXPECT_EQ(Text(FormatText(u"%ls|%s", u"wide", static_cast<const WCHAR*>(nullptr))), u"wide|(null)");
    EXPECT_EQ(Text(FormatText(u"%c%c%3c", u'歌', u'!', u'x')), u"歌!  x");
    EXPECT_EQ(Text(FormatText(u"\U0001F3B5 %s", u"\U0001F3B5")), u"\U0001F3B5 \U0001F3B5");
}

TEST(FormatText, PercentInAnArgumentAndUnknownConversionsStayText)
{
    EXPECT_EQ(Text(FormatText(u"[%s] %d", u"100%d %s %n", 5)), u"[100%d %s %n] 5");
    EXPECT_EQ(Text(FormatText(u"100%% sure")), u"100% sure");
    // %q and %n name no argument: the next conversion takes the first one.
    EXPECT_EQ(Text(FormatText(u"%q %n %d", 5)), u"%q %n 5");
    EXPECT_EQ(Text(FormatText(u"%hs %Lf %hc!", 1.5L)), u"%hs 1.500000 %hc!");
    EXPECT_EQ(Text(FormatText(u"end %")), u"end %");
    EXPECT_EQ(Text(FormatText(u"end %-5")), u"end %-5");
    EXPECT_EQ(Text(FormatText(u"%歌 %d", 3)), u"%歌 3");
    EXPECT_EQ(Text(FormatText(nullptr)), u"");
    // Widths are capped, so a huge one costs nothing.
    EXPECT_EQ(FormatText(u"%999999999d", 1).length, 4096u);
}

class HostLogTest : public ::testing::Test {
protected:
    void SetUp() override { ClearCapturedLog(); }
    void TearDown() override
    {
        SetLogFile(nullptr);
        ClearCapturedLog();
    }
};

TEST_F(HostLogTest, LinesAreCapturedInOrderWithWarningsMarked)
{
    Log(u"LoadPlugin: %s", u"MirovanMusic");
    AppWarning(u"TextSource::UpdateTexture: Graphics::Clear failed: %u", 7u);
    Log(u"a\r\nb");
    const std::vector<std::u16string> expected = {
        u"LoadPlugin: MirovanMusic", u"Warning: TextSource::UpdateTexture: Graphics::Clear failed: 7",
        u"a\r\nb"};
    EXPECT_EQ(CapturedLog(), expected);
    ClearCapturedLog();
    EXPECT_TRUE(CapturedLog().empty());
}

TEST_F(HostLogTest, TheFileHoldsOneUtf8LineACall)
{
    const auto path =
        std::filesystem::temp_directory_path() /
        ("obsapi_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    ASSERT_TRUE(SetLogFile(path.u16string().c_str()));
    Log(u"value %d", 5);
    AppWarning(u"%s", u"宋体");
    Log(u"a\r\nb\nc");
    ASSERT_TRUE(SetLogFile(nullptr));
    Log(u"not in the file");
    std::ifstream file(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "value 5\nWarning: 宋体\na\\r\\nb\\nc\n");
    std::filesystem::remove(path);
    EXPECT_FALSE(SetLogFile(u"/nonexistent/dir/log.txt"));
}

TEST_F(HostLogTest, CaptureKeepsTheLatestLines)
{
    for (size_t i = 0; i < MaxCapturedLines + 5; ++i) Log(u"%zu", i);
    const auto lines = CapturedLog();
    ASSERT_EQ(lines.size(), MaxCapturedLines);
    EXPECT_EQ(lines.front(), u"5");
    EXPECT_EQ(lines.back(), Text(FormatText(u"%zu", MaxCapturedLines + 4)));
}

TEST_F(HostLogTest, ConcurrentLinesAllArriveWhole)
{
    constexpr int threads = 8, perThread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                if (i % 2) {
                    Log(u"thread %d line %d %s", t, i, u"点歌");
                } else {
                    AppWarning(u"thread %d line %d %s", t, i, u"点歌");
                }
            }
        });
    }
    for (auto& w : writers) w.join();
    const auto lines = CapturedLog();
    ASSERT_EQ(lines.size(), size_t{threads * perThread});
    std::vector<int> next(threads, 0);  // each thread's lines arrive in its own order
    for (const auto& line : lines) {
        const std::u16string body = line.rfind(u"Warning: ", 0) == 0 ? line.substr(9) : line;
        int t = -1, i = -1;
        for (int candidate = 0; candidate < threads && t < 0; ++candidate) {
            const std::u16string expected =
                Text(FormatText(u"thread %d line %d %s", candidate, next[candidate], u"点歌"));
            if (body == expected) t = candidate, i = next[candidate];
        }
        ASSERT_GE(t, 0) << "unexpected or out-of-order line";
        EXPECT_EQ(line.rfind(u"Warning: ", 0) == 0, i % 2 == 0);
        ++next[t];
    }
}

}  // namespace
