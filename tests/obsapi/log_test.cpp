/*
 * Checks the printf-style formatter and the log built around it. The formatting tests pass a
 * format and arguments to FormatText and compare the whole result, including malformed formats
 * that must come out as plain text. The log tests send lines through Log and AppWarning, then read
 * them back from the in-memory capture or from a file. Capture and log file are shared by the
 * process, so the fixture empties the one before each test and detaches the other after it. The
 * last test writes from several threads and checks that no line is lost, torn or out of order
 * within its thread.
 */
#include <gtest/gtest.h>

#include "tests/obsapi/test_text.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/host_log.h"

namespace {

// Goes through c_str(), which gives an empty text for an empty String, so empty results can be
// compared like the others.
WideString Text(const String& s)
{
    return WideString(s.c_str());
}

TEST(FormatText, IntegerConversions)
{
    EXPECT_EQ(Text(FormatText(TEXT("%u"), 4294967295u)), TEXT("4294967295"));
    EXPECT_EQ(Text(FormatText(TEXT("%d|%i|%d"), -5, 7, INT_MIN)), TEXT("-5|7|-2147483648"));
    // 48879 is 0xbeef, which %08x pads with zeros to eight digits.
    EXPECT_EQ(Text(FormatText(TEXT("%x %X %08x %#x"), 255u, 255u, 48879u, 16u)), TEXT("ff FF 0000beef 0x10"));
    EXPECT_EQ(Text(FormatText(TEXT("%ld %lu"), -2147483647L, 4294967295UL)), TEXT("-2147483647 4294967295"));
    EXPECT_EQ(Text(FormatText(TEXT("%lld %llu"), -9223372036854775807LL, 18446744073709551615ULL)),
              TEXT("-9223372036854775807 18446744073709551615"));
    // The length modifiers cut the argument down: 65537 is 65536 + 1 and leaves 1 in 16 bits, and
    // 257 is 256 + 1 and leaves 1 in 8 bits.
    EXPECT_EQ(Text(FormatText(TEXT("%zu %hd %hhu"), size_t{42}, 65537, 257)), TEXT("42 1 1"));
    EXPECT_EQ(Text(FormatText(TEXT("[%5d][%-5d][%+d][% d][%05d]"), 42, 42, 42, 42, -42)),
              TEXT("[   42][42   ][+42][ 42][-0042]"));
    // Each * takes its width from the arguments, ahead of the value. A negative width means left
    // alignment, so -3 with the value 1 gives "1" and two spaces.
    EXPECT_EQ(Text(FormatText(TEXT("[%*d][%-*d][%*d]"), 5, 42, 4, 7, -3, 1)), TEXT("[   42][7   ][1  ]"));
}

TEST(FormatText, FloatingConversions)
{
    EXPECT_EQ(Text(FormatText(TEXT("%f"), 2.5)), TEXT("2.500000"));
    EXPECT_EQ(Text(FormatText(TEXT("%.2f|%8.3f|%-8.1f|"), 3.14159, 3.14159, 3.14159)),
              TEXT("3.14|   3.142|3.1     |"));
    EXPECT_EQ(Text(FormatText(TEXT("%.*f"), 1, 2.26)), TEXT("2.3"));
    EXPECT_EQ(Text(FormatText(TEXT("%g %g %e %E"), 0.0001, 1e20, 12345.678, 0.5)),
              TEXT("0.0001 1e+20 1.234568e+04 5.000000E-01"));
    // 58.25 has an exact binary form, so widening it from float to double adds no stray digits.
    EXPECT_EQ(Text(FormatText(TEXT("%f"), static_cast<double>(58.25f))),
              TEXT("58.250000"));  // a float argument
}

TEST(FormatText, TextsAndCharacters)
{
    EXPECT_EQ(Text(FormatText(TEXT("font %s missing"), TEXT("宋体"))), TEXT("font 宋体 missing"));
    // Precision counts UTF-16 units, not bytes: %.2s takes both Chinese characters and leaves
    // "abc" behind.
    EXPECT_EQ(Text(FormatText(TEXT("[%5s][%-5s][%.2s]"), TEXT("ab"), TEXT("ab"), TEXT("宋体abc"))),
              TEXT("[   ab][ab   ][宋体]"));
    EXPECT_EQ(Text(FormatText(TEXT("%ls|%s"), TEXT("wide"), static_cast<const WCHAR*>(nullptr))),
              TEXT("wide|(null)"));
    EXPECT_EQ(Text(FormatText(TEXT("%c%c%3c"), TEXT('歌'), TEXT('!'), TEXT('x'))), TEXT("歌!  x"));
    // The character lies outside the 16-bit range and takes two units, which must stay together
    // both in the format and in an argument.
    EXPECT_EQ(Text(FormatText(TEXT("\U0001F3B5 %s"), TEXT("\U0001F3B5"))), TEXT("\U0001F3B5 \U0001F3B5"));
}

TEST(FormatText, PercentInAnArgumentAndUnknownConversionsStayText)
{
    // The inserted argument is not scanned again. Otherwise its "%d" would take the 5 and its "%s"
    // would read an argument that was not passed.
    EXPECT_EQ(Text(FormatText(TEXT("[%s] %d"), TEXT("100%d %s %n"), 5)), TEXT("[100%d %s %n] 5"));
    EXPECT_EQ(Text(FormatText(TEXT("100%% sure"))), TEXT("100% sure"));
    // %q and %n name no argument: the next conversion takes the first one.
    EXPECT_EQ(Text(FormatText(TEXT("%q %n %d"), 5)), TEXT("%q %n 5"));
    // %hs and %hc are copied as text and take no argument, so the long double goes to %Lf. If %hs
    // took it, the later conversions would read the wrong values.
    EXPECT_EQ(Text(FormatText(TEXT("%hs %Lf %hc!"), 1.5L)), TEXT("%hs 1.500000 %hc!"));
    EXPECT_EQ(Text(FormatText(TEXT("end %"))), TEXT("end %"));
    // A format that ends inside a conversion is copied as written, here with its flag and width,
    // and nothing is read past its end.
    EXPECT_EQ(Text(FormatText(TEXT("end %-5"))), TEXT("end %-5"));
    EXPECT_EQ(Text(FormatText(TEXT("%歌 %d"), 3)), TEXT("%歌 3"));
    EXPECT_EQ(Text(FormatText(nullptr)), TEXT(""));
    // Widths are capped, so a huge one costs nothing.
    EXPECT_EQ(FormatText(TEXT("%999999999d"), 1).length, 4096u);
}

class HostLogTest : public ::testing::Test {
protected:
    void SetUp() override { ClearCapturedLog(); }
    void TearDown() override
    {
        // Detaches the file first, so a test that stopped early can't leave later tests writing
        // into its file.
        SetLogFile(nullptr);
        ClearCapturedLog();
    }
};

TEST_F(HostLogTest, LinesAreCapturedInOrderWithWarningsMarked)
{
    Log(TEXT("LoadPlugin: %s"), TEXT("MirovanMusic"));
    AppWarning(TEXT("TextSource::UpdateTexture: Graphics::Clear failed: %u"), 7u);
    Log(TEXT("a\r\nb"));
    const std::vector<WideString> expected = {
        TEXT("LoadPlugin: MirovanMusic"),
        TEXT("Warning: TextSource::UpdateTexture: Graphics::Clear failed: 7"), TEXT("a\r\nb")};
    // The capture keeps CR and LF inside a line as they were passed, unlike the file, where they
    // are escaped.
    EXPECT_EQ(CapturedLog(), expected);
    ClearCapturedLog();
    EXPECT_TRUE(CapturedLog().empty());
}

TEST_F(HostLogTest, TheFileHoldsOneUtf8LineACall)
{
    const auto path =
        std::filesystem::temp_directory_path() /
        ("obsapi_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    ASSERT_TRUE(SetLogFile(WidePath(path).c_str()));
    Log(TEXT("value %d"), 5);
    AppWarning(TEXT("%s"), TEXT("宋体"));
    Log(TEXT("a\r\nb\nc"));
    // Passing null ends file logging, so the content can be read back complete. The line logged
    // next must be missing from it.
    ASSERT_TRUE(SetLogFile(nullptr));
    Log(TEXT("not in the file"));
    const std::string content = ReadBytes(path);
    // Line breaks inside a message are written as \r and \n, so a line feed in the file marks the
    // end of a call.
    EXPECT_EQ(content, "value 5\nWarning: 宋体\na\\r\\nb\\nc\n");
    std::filesystem::remove(path);
    EXPECT_FALSE(SetLogFile(TEXT("/nonexistent/dir/log.txt")));
}

TEST_F(HostLogTest, CaptureKeepsTheLatestLines)
{
    for (size_t i = 0; i < MaxCapturedLines + 5; ++i) Log(TEXT("%zu"), i);
    const auto lines = CapturedLog();
    ASSERT_EQ(lines.size(), MaxCapturedLines);
    EXPECT_EQ(lines.front(), TEXT("5"));
    EXPECT_EQ(lines.back(), Text(FormatText(TEXT("%zu"), MaxCapturedLines + 4)));
}

TEST_F(HostLogTest, ConcurrentLinesAllArriveWhole)
{
    // These make 8 * 300 = 2400 lines. MaxCapturedLines must be at least that, or the oldest lines
    // would be dropped and the count below would fail.
    constexpr int threads = 8, perThread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                // Odd lines are plain and even lines are warnings, so both entry points run at the
                // same time and the check below can tell from the number which one wrote a line.
                if (i % 2) {
                    Log(TEXT("thread %d line %d %s"), t, i, TEXT("点歌"));
                } else {
                    AppWarning(TEXT("thread %d line %d %s"), t, i, TEXT("点歌"));
                }
            }
        });
    }
    // The capture is read after all writers have finished, otherwise the count could be taken too
    // early.
    for (auto& w : writers) w.join();
    const auto lines = CapturedLog();
    ASSERT_EQ(lines.size(), size_t{threads * perThread});
    // next[t] is the number of the line expected next from thread t. Threads may interleave
    // freely, but within one thread the numbers must run 0, 1, 2 and so on.
    std::vector<int> next(threads, 0);  // each thread's lines arrive in its own order
    for (const auto& line : lines) {
        // 9 is the length of "Warning: ", so both kinds of line leave the same body to compare.
        const WideString body = line.rfind(TEXT("Warning: "), 0) == 0 ? line.substr(9) : line;
        int t = -1, i = -1;
        for (int candidate = 0; candidate < threads && t < 0; ++candidate) {
            const WideString expected =
                Text(FormatText(TEXT("thread %d line %d %s"), candidate, next[candidate], TEXT("点歌")));
            if (body == expected) t = candidate, i = next[candidate];
        }
        ASSERT_GE(t, 0) << "unexpected or out-of-order line";
        EXPECT_EQ(line.rfind(TEXT("Warning: "), 0) == 0, i % 2 == 0);
        ++next[t];
    }
}

}  // namespace
