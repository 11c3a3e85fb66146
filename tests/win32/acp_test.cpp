// The ANSI code page follows MIROVAN_ACP; the expected page is the argument.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// Set by main before the tests run; 0 means that no usable page was given.
UINT expectedCodePage = 0;

// A failed conversion returns 0 and so becomes an empty string. The buffer holds 16 units, enough
// for the four bytes used here.
std::u16string decode(UINT codePage, const std::string& bytes)
{
    WCHAR wide[16];
    const int length =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 16);
    return std::u16string(wide, static_cast<std::size_t>(length));
}

TEST(AnsiCodePage, FollowsTheSetting)
{
    ASSERT_NE(expectedCodePage, 0u);
    EXPECT_EQ(GetACP(), expectedCodePage);
    EXPECT_EQ(GetACP(), expectedCodePage);  // read once, stays
}

TEST(AnsiCodePage, CpAcpConvertsWithIt)
{
    // These bytes read differently in 936, 1252 and 65001.
    const std::string bytes = "\xB5\xE3\xC3\xA9";
    EXPECT_EQ(decode(CP_ACP, bytes), decode(expectedCodePage, bytes));
    // Matching the expected page proves little if the pages agree on these bytes, so the result
    // must also differ from each other page.
    for (UINT other : {936u, 1252u, 65001u}) {
        if (other != expectedCodePage) {
            EXPECT_NE(decode(CP_ACP, bytes), decode(other, bytes)) << other;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // This must follow InitGoogleTest, which takes its own flags out of argv; only then is argv[1]
    // the code page.
    if (argc > 1) expectedCodePage = static_cast<UINT>(std::strtoul(argv[1], nullptr, 10));
    return RUN_ALL_TESTS();
}
