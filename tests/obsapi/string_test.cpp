#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "host/obsapi.h"

namespace {

std::u16string Text(const String& s)
{
    return s.text ? std::u16string(s.text, s.length) : std::u16string();
}

void ExpectEmpty(const String& s)
{
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.length, 0u);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(std::u16string(s.c_str()), u"");
}

TEST(String, EmptyFormsHoldNoText)
{
    ExpectEmpty(String());
    ExpectEmpty(String(static_cast<const WCHAR*>(nullptr)));
    ExpectEmpty(String(u""));
    ExpectEmpty(String(static_cast<const char*>(nullptr)));
    ExpectEmpty(String(""));
    String s(u"x");
    s = u"";
    ExpectEmpty(s);
}

TEST(String, CopyMoveAndAssignmentKeepTextAndLength)
{
    String a(u"宋体 abc");
    EXPECT_EQ(a.length, 6u);
    EXPECT_EQ(a.text[a.length], 0);
    String b(a);
    EXPECT_NE(b.text, a.text);
    EXPECT_TRUE(b == a);
    String c(std::move(b));
    ExpectEmpty(b);
    EXPECT_EQ(Text(c), u"宋体 abc");
    c = c;  // self-assignment keeps the text
    EXPECT_EQ(Text(c), u"宋体 abc");
    c = c.text + 3;  // assigning a piece of its own text
    EXPECT_EQ(Text(c), u"abc");
    String d;
    d = std::move(c);
    EXPECT_EQ(Text(d), u"abc");
    EXPECT_TRUE(String(u"abc") != String(u"abd"));
    EXPECT_TRUE(String() == String(u""));
}

TEST(String, AppendsStringsTextsAndSignedDecimals)
{
    String s(u"n=");
    s << 0 << String(u",") << -48 << u"," << INT_MAX << u"," << INT_MIN << String()
      << static_cast<const WCHAR*>(nullptr);
    EXPECT_EQ(Text(s), u"n=0,-48,2147483647,-2147483648");
    EXPECT_EQ(s.text[s.length], 0);
    String twice(u"ab");
    twice << twice;
    EXPECT_EQ(Text(twice), u"abab");
    String fromEmpty;
    fromEmpty << 7;
    EXPECT_EQ(Text(fromEmpty), u"7");
}

TEST(String, NarrowTextComesFromTheAnsiCodePage)
{
    EXPECT_EQ(Text(String("room 12")), u"room 12");
    if (GetACP() != 936) GTEST_SKIP() << "ANSI code page is " << GetACP();
    EXPECT_EQ(Text(String("\xC4\xE3\xBA\xC3 ok")), u"你好 ok");  // GBK
}

struct TokenCase {
    const char16_t* text;
    int index;
    const char16_t* token;   // GetToken
    const char16_t* offset;  // GetTokenOffset, null for none
};

TEST(String, TokensAndTokenOffsets)
{
    const TokenCase cases[] = {
        {u"a|b|c", 0, u"a", u"a|b|c"},
        {u"a|b|c", 1, u"b", u"b|c"},
        {u"a|b|c", 2, u"c", u"c"},
        {u"a|b|c", 3, u"", nullptr},
        {u"|48", 0, u"", u"|48"},
        {u"|48", 1, u"48", u"48"},
        {u"fontSize|", 0, u"fontSize", u"fontSize|"},
        {u"fontSize|", 1, u"", u""},
        {u"fontSize|", 2, u"", nullptr},
        {u"fontSize", 0, u"fontSize", u"fontSize"},
        {u"fontSize", 1, u"", nullptr},
        {u"text|a|b|{|}", 1, u"a", u"a|b|{|}"},
        {u"a||b", 1, u"", u"|b"},
        {u"a|b", -1, u"", nullptr},
        {u"", 0, u"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " #" +
                     std::to_string(c.index));
        const String s(c.text);
        const String token = s.GetToken(c.index, u'|');
        EXPECT_EQ(Text(token), c.token);
        EXPECT_EQ(token.text == nullptr, token.length == 0);
        const WCHAR* offset = s.GetTokenOffset(c.index, u'|');
        if (c.offset == nullptr) {
            EXPECT_EQ(offset, nullptr);
        } else {
            ASSERT_NE(offset, nullptr);
            EXPECT_EQ(std::u16string(offset), c.offset);
            EXPECT_GE(offset, s.text);  // points into the String's own text
            EXPECT_LE(offset, s.text + s.length);
        }
    }
}

TEST(String, ToInt)
{
    struct Case {
        const char16_t* text;
        int base;
        int expected;
    };
    const Case cases[] = {
        {u"48", 10, 48},
        {u"-16777216", 10, -16777216},
        {u"+7", 10, 7},
        {u"  \t\n 12", 10, 12},
        {u"12px", 10, 12},
        {u"3.9", 10, 3},
        {u"abc", 10, 0},
        {u"", 10, 0},
        {u"-", 10, 0},
        {u"+-3", 10, 0},
        {u" - 3", 10, 0},
        {u"2147483647", 10, INT_MAX},
        {u"2147483648", 10, INT_MAX},
        {u"99999999999999999999", 10, INT_MAX},
        {u"-2147483648", 10, INT_MIN},
        {u"-2147483649", 10, INT_MIN},
        {u"-99999999999999999999", 10, INT_MIN},
        {u"ff", 16, 255},
        {u"FFzz", 16, 255},
        {u"0x1A", 16, 26},
        {u"0x", 16, 0},
        {u"-80000000", 16, INT_MIN},
        {u"80000000", 16, INT_MAX},
        {u"101", 2, 5},
        {u"19", 8, 1},
        {u"12", 1, 0},
        {u"12", 37, 0},
        {u"１２", 10, 0},  // full-width digits are not digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " base " +
                     std::to_string(c.base));
        EXPECT_EQ(String(c.text).ToInt(c.base), c.expected);
    }
    EXPECT_EQ(String().ToInt(), 0);
}

TEST(String, FindReplace)
{
    struct Case {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Font '$1' not found", u"$1", u"宋体", u"Font '宋体' not found"},
        {u"$1 and $1", u"$1", u"x", u"x and x"},
        {u"aaa", u"aa", u"b", u"ba"},      // left to right, no overlap
        {u"aaa", u"a", u"aa", u"aaaaaa"},  // the replacement is not searched again
        {u"abc", u"", u"x", u"abc"},       // empty find changes nothing
        {u"abc", nullptr, u"x", u"abc"},
        {u"abc", u"b", nullptr, u"ac"},  // null replacement removes
        {u"abc", u"abc", u"", u""},
        {u"abc", u"zz", u"y", u"abc"},
    };
    for (const auto& c : cases) {
        String s(c.text);
        s.FindReplace(c.find, c.replacement);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(s.text == nullptr, s.length == 0);
    }
    String empty;
    empty.FindReplace(u"a", u"b");
    ExpectEmpty(empty);
}

TEST(String, BoundedCopyAlwaysTerminates)
{
    WCHAR face[32];
    std::fill(std::begin(face), std::end(face), u'#');
    scpy_n(face, u"0123456789012345678901234567890123456789", 31);
    EXPECT_EQ(std::u16string(face), u"0123456789012345678901234567890");
    EXPECT_EQ(scpy_n(face, u"宋体", 31), face);
    EXPECT_EQ(std::u16string(face), u"宋体");
    scpy_n(face, nullptr, 31);
    EXPECT_EQ(face[0], 0);
    scpy_n(face, u"abc", 0);
    EXPECT_EQ(face[0], 0);
    EXPECT_EQ(scpy_n(nullptr, u"abc", 3), nullptr);
}

}  // namespace
