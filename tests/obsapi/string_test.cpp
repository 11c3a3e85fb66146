/*
 * Checks the String class and the bounded copy scpy_n, mostly through tables of inputs and
 * expected results. One rule runs through the tests: an empty String holds a null text pointer and
 * length 0, however it became empty, while c_str() still gives a readable empty text. A filled
 * String ends in a zero unit that its length doesn't count. Several tests feed a String its own
 * text, where releasing the old buffer too early would destroy the source.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"

namespace {

// Builds the copy from text and length together, so a length that disagrees with the text shows up
// as a difference. The null test covers the empty form, which has no text to read.
WideString Text(const String& s)
{
    return s.text ? WideString(s.text, s.length) : WideString();
}

// Holds the rule for empty Strings in one place. c_str() must differ from the text field here: the
// field is null, but c_str() can be passed on to code that expects a terminated text.
void ExpectEmpty(const String& s)
{
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.length, 0u);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(WideString(s.c_str()), TEXT(""));
}

TEST(String, EmptyFormsHoldNoText)
{
    ExpectEmpty(String());
    ExpectEmpty(String(static_cast<const WCHAR*>(nullptr)));
    ExpectEmpty(String(TEXT("")));
    ExpectEmpty(String(static_cast<const char*>(nullptr)));
    ExpectEmpty(String(""));
    String s(TEXT("x"));
    // Assigning an empty text to a filled String must lead back to the null form, not to a buffer
    // that holds just a terminator.
    s = TEXT("");
    ExpectEmpty(s);
}

TEST(String, CopyMoveAndAssignmentKeepTextAndLength)
{
    String a(TEXT("宋体 abc"));
    // Two Chinese characters, a space and three letters make six units; the terminator at index 6
    // is not counted.
    EXPECT_EQ(a.length, 6u);
    EXPECT_EQ(a.text[a.length], 0);
    String b(a);
    // Copies have their own buffers, so changing or destroying one leaves the other intact.
    EXPECT_NE(b.text, a.text);
    EXPECT_TRUE(b == a);
    String c(std::move(b));
    // A moved-from String is required to be empty, which is more than the usual "valid but
    // unspecified" state of standard library types.
    ExpectEmpty(b);
    EXPECT_EQ(Text(c), TEXT("宋体 abc"));
    c = c;  // self-assignment keeps the text
    EXPECT_EQ(Text(c), TEXT("宋体 abc"));
    // The source lies inside the buffer being replaced, so the new text must be copied before the
    // old one is released. Skipping three units of "宋体 abc" leaves "abc".
    c = c.text + 3;  // assigning a piece of its own text
    EXPECT_EQ(Text(c), TEXT("abc"));
    String d;
    d = std::move(c);
    EXPECT_EQ(Text(d), TEXT("abc"));
    EXPECT_TRUE(String(TEXT("abc")) != String(TEXT("abd")));
    EXPECT_TRUE(String() == String(TEXT("")));
}

TEST(String, AppendsStringsTextsAndSignedDecimals)
{
    String s(TEXT("n="));
    // INT_MIN is included because its magnitude doesn't fit an int, so simply negating it before
    // writing the digits would overflow. The empty String and the null text at the end add
    // nothing.
    s << 0 << String(TEXT(",")) << -48 << TEXT(",") << INT_MAX << TEXT(",") << INT_MIN << String()
      << static_cast<const WCHAR*>(nullptr);
    EXPECT_EQ(Text(s), TEXT("n=0,-48,2147483647,-2147483648"));
    EXPECT_EQ(s.text[s.length], 0);
    String twice(TEXT("ab"));
    // Source and target are the same object. The append must use the length from before the call
    // and cope with its source moving when the buffer grows.
    twice << twice;
    EXPECT_EQ(Text(twice), TEXT("abab"));
    String fromEmpty;
    fromEmpty << 7;
    EXPECT_EQ(Text(fromEmpty), TEXT("7"));
}

TEST(String, NarrowTextComesFromTheAnsiCodePage)
{
    EXPECT_EQ(Text(String("room 12")), TEXT("room 12"));
    const struct {
        UINT codePage;
        const char* bytes;
        const WCHAR* expected;
    } texts[] = {
        {936, "\xC4\xE3\xBA\xC3 ok", TEXT("你好 ok")},                           // GBK
        {1252, "\xC9t\xE9 \x80", TEXT("Été €")},                                 // western
        {65001, "\xE4\xBD\xA0 \xEC\x95\x88 \xF0\x9F\x8E\xB5", TEXT("你 안 🎵")},  // UTF-8
    };
    for (const auto& t : texts) {
        if (t.codePage == GetACP()) {
            EXPECT_EQ(Text(String(t.bytes)), t.expected);
            return;
        }
    }
    GTEST_SKIP() << "no text for ANSI code page " << GetACP();
}

// The two functions report a missing token differently. For "fontSize|", token 1 exists and is
// empty, so the offset is an empty text; token 2 doesn't exist, so the offset is null. GetToken
// gives an empty String for both.
struct TokenCase {
    const WCHAR* text;
    int index;
    const WCHAR* token;   // GetToken
    const WCHAR* offset;  // GetTokenOffset, null for none
};

TEST(String, TokensAndTokenOffsets)
{
    const TokenCase cases[] = {
        {TEXT("a|b|c"), 0, TEXT("a"), TEXT("a|b|c")},
        {TEXT("a|b|c"), 1, TEXT("b"), TEXT("b|c")},
        {TEXT("a|b|c"), 2, TEXT("c"), TEXT("c")},
        {TEXT("a|b|c"), 3, TEXT(""), nullptr},
        {TEXT("|48"), 0, TEXT(""), TEXT("|48")},
        {TEXT("|48"), 1, TEXT("48"), TEXT("48")},
        {TEXT("fontSize|"), 0, TEXT("fontSize"), TEXT("fontSize|")},
        {TEXT("fontSize|"), 1, TEXT(""), TEXT("")},
        {TEXT("fontSize|"), 2, TEXT(""), nullptr},
        {TEXT("fontSize"), 0, TEXT("fontSize"), TEXT("fontSize")},
        {TEXT("fontSize"), 1, TEXT(""), nullptr},
        {TEXT("text|a|b|{|}"), 1, TEXT("a"), TEXT("a|b|{|}")},
        {TEXT("a||b"), 1, TEXT(""), TEXT("|b")},
        {TEXT("a|b"), -1, TEXT(""), nullptr},
        {TEXT(""), 0, TEXT(""), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<WCHAR>::length(c.text)) + " #" +
                     std::to_string(c.index));
        const String s(c.text);
        const String token = s.GetToken(c.index, TEXT('|'));
        EXPECT_EQ(Text(token), c.token);
        // Ties the two fields together: the text is null exactly when the length is 0, so an empty
        // token has the same form as any other empty String.
        EXPECT_EQ(token.text == nullptr, token.length == 0);
        // The offset runs from the token to the end of the whole text, further separators
        // included: token 1 of "a|b|c" gives "b|c".
        const WCHAR* offset = s.GetTokenOffset(c.index, TEXT('|'));
        if (c.offset == nullptr) {
            EXPECT_EQ(offset, nullptr);
        } else {
            ASSERT_NE(offset, nullptr);
            EXPECT_EQ(WideString(offset), c.offset);
            EXPECT_GE(offset, s.text);  // points into the String's own text
            // The end itself is allowed, because an empty last token starts at the terminator.
            EXPECT_LE(offset, s.text + s.length);
        }
    }
}

TEST(String, ToInt)
{
    struct Case {
        const WCHAR* text;
        int base;
        int expected;
    };
    // Leading blanks and one sign are accepted, then digits are read up to the first one that the
    // base doesn't have: "19" in base 8 stops at 9 and gives 1. Without a digit the result is 0.
    // Values out of range stop at the limits: 80000000 in base 16 is 2^31, one more than INT_MAX,
    // while -80000000 is exactly INT_MIN. Bases 1 and 37 lie outside 2 to 36 and give 0.
    const Case cases[] = {
        {TEXT("48"), 10, 48},
        {TEXT("-16777216"), 10, -16777216},
        {TEXT("+7"), 10, 7},
        {TEXT("  \t\n 12"), 10, 12},
        {TEXT("12px"), 10, 12},
        {TEXT("3.9"), 10, 3},
        {TEXT("abc"), 10, 0},
        {TEXT(""), 10, 0},
        {TEXT("-"), 10, 0},
        {TEXT("+-3"), 10, 0},
        {TEXT(" - 3"), 10, 0},
        {TEXT("2147483647"), 10, INT_MAX},
        {TEXT("2147483648"), 10, INT_MAX},
        {TEXT("99999999999999999999"), 10, INT_MAX},
        {TEXT("-2147483648"), 10, INT_MIN},
        {TEXT("-2147483649"), 10, INT_MIN},
        {TEXT("-99999999999999999999"), 10, INT_MIN},
        {TEXT("ff"), 16, 255},
        {TEXT("FFzz"), 16, 255},
        {TEXT("0x1A"), 16, 26},
        {TEXT("0x"), 16, 0},
        {TEXT("-80000000"), 16, INT_MIN},
        {TEXT("80000000"), 16, INT_MAX},
        {TEXT("101"), 2, 5},
        {TEXT("19"), 8, 1},
        {TEXT("12"), 1, 0},
        {TEXT("12"), 37, 0},
        {TEXT("１２"), 10, 0},  // full-width digits are not digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<WCHAR>::length(c.text)) + " base " +
                     std::to_string(c.base));
        EXPECT_EQ(String(c.text).ToInt(c.base), c.expected);
    }
    EXPECT_EQ(String().ToInt(), 0);
}

TEST(String, FindReplace)
{
    struct Case {
        const WCHAR* text;
        const WCHAR* find;
        const WCHAR* replacement;
        const WCHAR* expected;
    };
    // The search resumes behind each match in the original text. In "aaa" with "aa" the match
    // takes units 0 and 1, the search goes on at 2, and the single "a" left gives "ba". Because
    // inserted text is not searched, replacing "a" by "aa" comes to an end.
    const Case cases[] = {
        {TEXT("Font '$1' not found"), TEXT("$1"), TEXT("宋体"), TEXT("Font '宋体' not found")},
        {TEXT("$1 and $1"), TEXT("$1"), TEXT("x"), TEXT("x and x")},
        {TEXT("aaa"), TEXT("aa"), TEXT("b"), TEXT("ba")},      // left to right, no overlap
        {TEXT("aaa"), TEXT("a"), TEXT("aa"), TEXT("aaaaaa")},  // the replacement is not searched again
        {TEXT("abc"), TEXT(""), TEXT("x"), TEXT("abc")},       // empty find changes nothing
        {TEXT("abc"), nullptr, TEXT("x"), TEXT("abc")},
        {TEXT("abc"), TEXT("b"), nullptr, TEXT("ac")},  // null replacement removes
        {TEXT("abc"), TEXT("abc"), TEXT(""), TEXT("")},
        {TEXT("abc"), TEXT("zz"), TEXT("y"), TEXT("abc")},
    };
    for (const auto& c : cases) {
        String s(c.text);
        s.FindReplace(c.find, c.replacement);
        EXPECT_EQ(Text(s), c.expected);
        // Removing the whole text, as in the row that replaces "abc" by nothing, must also end in
        // the null form.
        EXPECT_EQ(s.text == nullptr, s.length == 0);
    }
    String empty;
    empty.FindReplace(TEXT("a"), TEXT("b"));
    ExpectEmpty(empty);
}

TEST(String, BoundedCopyAlwaysTerminates)
{
    // The count passed to scpy_n leaves out the terminator, so 31 units need room for 32. Passing
    // the full array size would let the terminator land behind the array.
    WCHAR face[32];
    // The filler makes a missing terminator visible: the comparison would run on into '#' units
    // instead of happening to meet a zero.
    std::fill(std::begin(face), std::end(face), TEXT('#'));
    scpy_n(face, TEXT("0123456789012345678901234567890123456789"), 31);
    EXPECT_EQ(WideString(face), TEXT("0123456789012345678901234567890"));
    EXPECT_EQ(scpy_n(face, TEXT("宋体"), 31), face);
    EXPECT_EQ(WideString(face), TEXT("宋体"));
    scpy_n(face, nullptr, 31);
    EXPECT_EQ(face[0], 0);
    scpy_n(face, TEXT("abc"), 0);
    EXPECT_EQ(face[0], 0);
    // A null target is handed back without being written to.
    EXPECT_EQ(scpy_n(nullptr, TEXT("abc"), 3), nullptr);
}

}  // namespace
