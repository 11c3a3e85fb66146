// MultiByteToWideChar and WideCharToMultiByte for the code pages the system uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

struct Decoding {
    // Also the name of the test case, so it must be unique in its table and consist of letters,
    // digits and underscores.
    const char* name;
    UINT codePage;
    // A std::string keeps its length, so a row can contain a NUL; a plain pointer would end there.
    std::string bytes;
    std::u16string expected;
};

// GoogleTest finds this overload by the row's type and shows the name in its output instead of the
// raw contents.
void PrintTo(const Decoding& row, std::ostream* out)
{
    *out << row.name;
}

class MultiByteToWideCharTable : public ::testing::TestWithParam<Decoding> {};

// Follows the usual two steps: a call without a buffer asks for the length, and a second call
// converts. Both must report the same count.
TEST_P(MultiByteToWideCharTable, ConvertsWithExplicitLength)
{
    const Decoding& row = GetParam();
    const int length = static_cast<int>(row.bytes.size());
    const int needed = MultiByteToWideChar(row.codePage, 0, row.bytes.data(), length, nullptr, 0);
    // This has to stop the test, because the count sizes the buffer below.
    ASSERT_EQ(needed, static_cast<int>(row.expected.size()));
    // Four spare units filled with '#' reveal any write behind the result. The function is told
    // about them, so nothing but its own count keeps it from using them.
    std::u16string wide(static_cast<std::size_t>(needed) + 4, u'#');
    ASSERT_EQ(MultiByteToWideChar(row.codePage, 0, row.bytes.data(), length, wide.data(), needed + 4),
              needed);
    EXPECT_EQ(wide.substr(0, static_cast<std::size_t>(needed)), row.expected);
    EXPECT_EQ(wide.substr(static_cast<std::size_t>(needed)), u"####");  // nothing written beyond
}

// Invalid input becomes U+FFFD, and the rows fix how much each one replaces. In 936 a lead byte
// with a bad trail costs only itself: the space after 0x81 survives. In UTF-8 the cut sequence E4
// B8 gives one U+FFFD, while C0 80 gives two and ED A0 80 three. Some literals are split because a
// hex escape would otherwise swallow a following "b" or "B" as a digit.
INSTANTIATE_TEST_SUITE_P(
    CodePages, MultiByteToWideCharTable,
    ::testing::Values(
        Decoding{"gbk_song_request", 936, "\xB5\xE3\xB8\xE8", u"\u70B9\u6B4C"},
        Decoding{"gbk_other_pair", 936, "\xD4\xE3", u"\u7CDF"}, Decoding{"gbk_euro", 936, "\x80", u"\u20AC"},
        Decoding{"gbk_with_ascii", 936, "ab\xB5\xE3|1", u"ab\u70B9|1"},
        Decoding{"gbk_lone_lead_at_end", 936, "A\x81", u"A\uFFFD"},
        Decoding{"gbk_lead_with_bad_trail", 936,
                 "\x81\x20"
                 "B",
                 u"\uFFFD B"},
        Decoding{"gbk_undefined_byte", 936,
                 "\xFF"
                 "x",
                 u"\uFFFDx"},
        Decoding{"default_page_is_utf8", CP_ACP, "\xE7\x82\xB9\xF0\x9F\x98\x80", u"\u70B9\U0001F600"},
        Decoding{"utf8_chinese", CP_UTF8, "\xE7\x82\xB9\xE6\xAD\x8C", u"\u70B9\u6B4C"},
        Decoding{"utf8_outside_bmp", CP_UTF8, "\xF0\x9F\x98\x80", u"\U0001F600"},
        Decoding{"utf8_truncated_sequence", CP_UTF8,
                 "a\xE4\xB8"
                 "b",
                 u"a\uFFFDb"},
        Decoding{"utf8_overlong", CP_UTF8, "\xC0\x80", u"\uFFFD\uFFFD"},
        Decoding{"utf8_encoded_surrogate", CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Decoding{"utf8_stray_continuation", CP_UTF8, "\x80z", u"\uFFFDz"},
        Decoding{"western_euro", 1252, "\x80", u"\u20AC"},
        Decoding{"western_accent", 1252, "caf\xE9", u"caf\u00E9"},
        Decoding{"western_unassigned_passes_through", 1252, "\x81\x8D\x8F\x90\x9D",
                 u"\u0081\u008D\u008F\u0090\u009D"},
        Decoding{"ascii", 20127, "Song|1", u"Song|1"}, Decoding{"ascii_high_byte", 20127, "\xE9", u"\uFFFD"},
        Decoding{"embedded_nul_is_kept", 936, std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A count of -1 means that the input ends at its NUL, which is then converted and counted as well:
// two characters and the NUL make 3.
TEST(MultiByteToWideChar, MinusOneCountsAndWritesTheNul)
{
    const char* text = "\xB5\xE3\xB8\xE8";
    EXPECT_EQ(MultiByteToWideChar(936, 0, text, -1, nullptr, 0), 3);
    WCHAR wide[3] = {u'#', u'#', u'#'};
    ASSERT_EQ(MultiByteToWideChar(936, 0, text, -1, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"\u70B9\u6B4C\0", 3));

    // With an explicit count there is no NUL.
    WCHAR two[2];
    EXPECT_EQ(MultiByteToWideChar(936, 0, text, 4, two, 2), 2);
}

// Three units are needed and two offered. The call returns 0 rather than the number that would
// fit.
TEST(MultiByteToWideChar, TooSmallBufferFails)
{
    WCHAR wide[2];
    // Cleared first, so the code read afterwards cannot be left over from an earlier call.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(936, 0, "\xB5\xE3\xB8\xE8", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// Without the flag a bad byte is replaced and the call succeeds; with it the whole call fails,
// even though the "a" before it is valid.
TEST(MultiByteToWideChar, StrictModeRefusesInvalidInput)
{
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC0", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // The flag is accepted for 936 as well, and a valid pair still converts to one unit.
    EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "\xB5\xE3", 2, wide, 8), 1);
}

// A call that must be refused for its arguments alone, with the error it has to leave.
struct BadCall {
    const char* name;
    UINT codePage;
    DWORD flags;
    const char* bytes;
    int count;
    // False passes a null buffer while bufferSize keeps its value, so the two can contradict each
    // other.
    bool withBuffer;
    int bufferSize;
    DWORD error;
};

void PrintTo(const BadCall& row, std::ostream* out)
{
    *out << row.name;
}

class MultiByteToWideCharRefuses : public ::testing::TestWithParam<BadCall> {};

TEST_P(MultiByteToWideCharRefuses, WithError)
{
    const BadCall& row = GetParam();
    // Eight units are ample for these inputs, so a refusal cannot come from lack of room.
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(row.codePage, row.flags, row.bytes, row.count,
                                  row.withBuffer ? wide : nullptr, row.bufferSize),
              0);
    EXPECT_EQ(GetLastError(), row.error);
}

// The rows mark the limits of what is allowed: -1 is a valid count but -2 and 0 are not, and a
// null buffer goes only with size 0. Bad flags have an error code of their own, and MB_PRECOMPOSED
// counts as one with UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MultiByteToWideCharRefuses,
    ::testing::Values(BadCall{"null_input", 936, 0, nullptr, -1, true, 8, ERROR_INVALID_PARAMETER},
                      BadCall{"zero_count", 936, 0, "a", 0, true, 8, ERROR_INVALID_PARAMETER},
                      BadCall{"negative_count", 936, 0, "a", -2, true, 8, ERROR_INVALID_PARAMETER},
                      BadCall{"null_buffer_with_size", 936, 0, "a", 1, false, 8, ERROR_INVALID_PARAMETER},
                      BadCall{"unknown_code_page", 12345, 0, "a", 1, true, 8, ERROR_INVALID_PARAMETER},
                      BadCall{"unknown_flag", 936, 0x100, "a", 1, true, 8, ERROR_INVALID_FLAGS},
                      BadCall{"precomposed_with_utf8", CP_UTF8, MB_PRECOMPOSED, "a", 1, true, 8,
                              ERROR_INVALID_FLAGS}),
    [](const auto& info) { return std::string(info.param.name); });

struct Encoding {
    const char* name;
    UINT codePage;
    std::u16string text;
    std::string expected;
    // Whether a character had to be replaced by the default one. It is compared only for pages
    // other than UTF-8.
    bool usedDefault;
};

void PrintTo(const Encoding& row, std::ostream* out)
{
    *out << row.name;
}

class WideCharToMultiByteTable : public ::testing::TestWithParam<Encoding> {};

// The same two steps as for decoding, but the buffer has exactly the reported size, so an exact
// fit must succeed.
TEST_P(WideCharToMultiByteTable, ConvertsWithExplicitLength)
{
    const Encoding& row = GetParam();
    const int length = static_cast<int>(row.text.size());
    // Neither TRUE nor FALSE, so the comparison below fails if the function never sets it.
    BOOL usedDefault = -1;
    // UTF-8 does not accept this pointer and would refuse the call, so its rows pass null.
    BOOL* used = row.codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int needed =
        WideCharToMultiByte(row.codePage, 0, row.text.data(), length, nullptr, 0, nullptr, used);
    ASSERT_EQ(needed, static_cast<int>(row.expected.size()));
    std::string bytes(static_cast<std::size_t>(needed), '#');
    ASSERT_EQ(
        WideCharToMultiByte(row.codePage, 0, row.text.data(), length, bytes.data(), needed, nullptr, used),
        needed);
    EXPECT_EQ(bytes, row.expected);
    if (used) {
        EXPECT_EQ(usedDefault, row.usedDefault ? TRUE : FALSE);
    }
}

// A surrogate pair that the page cannot express becomes one "?", not two. In UTF-8 a lone
// surrogate becomes EF BF BD, the encoding of U+FFFD. U+0081 in 1252 goes back to the byte 0x81,
// the reverse of its row in the decoding table.
INSTANTIATE_TEST_SUITE_P(
    CodePages, WideCharToMultiByteTable,
    ::testing::Values(Encoding{"gbk_song_request", 936, u"\u70B9\u6B4C", "\xB5\xE3\xB8\xE8", false},
                      Encoding{"gbk_euro", 936, u"\u20AC", "\x80", false},
                      Encoding{"gbk_unmappable", 936, u"a\U0001F600b", "a?b", true},
                      Encoding{"utf8_chinese", CP_UTF8, u"\u70B9", "\xE7\x82\xB9", false},
                      Encoding{"utf8_lone_surrogate", CP_UTF8, u"a\xD800z", "a\xEF\xBF\xBDz", false},
                      Encoding{"western_euro", 1252, u"\u20AC\u00E9", "\x80\xE9", false},
                      Encoding{"western_unassigned_pass_through", 1252, u"\u0081", "\x81", false},
                      Encoding{"western_unmappable", 1252, u"\u70B9", "?", true},
                      Encoding{"ascii_unmappable", 20127, u"\u00E9", "?", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideCharToMultiByte, MinusOneCountsTheNulAndDefaultCharIsUsed)
{
    char bytes[8] = "#######";
    BOOL used = FALSE;
    // The result is "x", the replacement and the NUL, so 3. The "*" passed in takes the place of
    // the usual "?".
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x\u70B9", -1, bytes, 8, "*", &used), 3);
    EXPECT_EQ(std::string(bytes, 3), std::string("x*\0", 3));
    EXPECT_TRUE(used);
}

TEST(WideCharToMultiByte, RefusesWhatWindowsRefuses)
{
    char bytes[2];
    BOOL used = FALSE;
    SetLastError(0);
    // The buffer has room for the letter, so the refusal comes from the pointer to used alone.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 2, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // This character takes two bytes in 936 and the buffer is given as one.
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"\u70B9", 1, bytes, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    // A lone low surrogate. Without the flag it would be replaced, as the table above shows for a
    // high one.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xDC00", 1, bytes, 2, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// The table row that decodes UTF-8 through CP_ACP relies on this default, so both fail if the
// tests run with another page set.
TEST(AnsiCodePage, DefaultsToUtf8)
{
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
