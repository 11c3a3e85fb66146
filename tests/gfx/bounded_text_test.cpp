// The text a line lays out: stacks of combining marks and nestings of
// bidirectional controls bounded by what can show, everything else as given.
#include <gtest/gtest.h>

#include <string>

#include "gfx/cairo/utf8_text.h"

namespace {

std::u16string Repeat(const std::u16string& part, int times)
{
    std::u16string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

std::string Utf8Of(const std::u16string& text)
{
    return gfx::cairo::TextToUtf8(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()),
                                  true);
}

TEST(BoundedText, StacksAndNestingsAreCutWhereTheyStopShowing)
{
    const std::u16string acute = u"\u0301";
    const std::u16string rle = u"\u202B", lre = u"\u202A", pdf = u"\u202C", rli = u"\u2067", pdi = u"\u2069";
    const struct {
        const char* what;
        std::u16string given;
        std::u16string laidOut;
    } cases[] = {
        {"plain text", u"晴天 Sunny", u"晴天 Sunny"},
        {"30 marks stay", u"a" + Repeat(acute, 30) + u"b", u"a" + Repeat(acute, 30) + u"b"},
        {"a longer stack keeps 30", u"a" + Repeat(acute, 5000) + u"b" + acute,
         u"a" + Repeat(acute, 30) + u"b" + acute},
        {"each base its own 30", Repeat(u"e" + Repeat(acute, 40), 2), Repeat(u"e" + Repeat(acute, 30), 2)},
        {"a line break starts anew", Repeat(acute, 40) + u"\n" + Repeat(acute, 31),
         Repeat(acute, 30) + u"\n" + Repeat(acute, 30)},
        {"nesting within the depth stays", Repeat(rle + u"x", 125) + Repeat(pdf, 125) + u"y",
         Repeat(rle + u"x", 125) + Repeat(pdf, 125) + u"y"},
        {"beyond 125, the control and its closing are left out",
         Repeat(rle + u"x", 127) + Repeat(pdf, 127) + u"y",
         Repeat(rle + u"x", 125) + u"xx" + Repeat(pdf, 125) + u"y"},
        {"a closing control with nothing open is left out", pdf + u"a" + pdi + u"b" + lre + u"c" + pdf + pdf,
         u"ab" + lre + u"c" + pdf},
        {"isolates nest and close alike", Repeat(rli + u"x", 126) + Repeat(pdi, 126),
         Repeat(rli + u"x", 125) + u"x" + Repeat(pdi, 125)},
        {"an isolate's closing closes the embeddings inside it", rli + lre + u"a" + pdi + pdf + u"b",
         rli + lre + u"a" + pdi + u"b"},
        {"inside an isolate left out, nothing opens", Repeat(rli, 125) + rli + lre + u"a" + pdf + pdi + pdi,
         Repeat(rli, 125) + u"a" + pdi},
        {"a new paragraph closes everything", rle + u"a\n" + pdf + u"b", rle + u"a\nb"},
        {"an unpaired surrogate is still replaced", std::u16string(1, char16_t(0xD800)) + u"a", u"\uFFFDa"},
        {"marks of an astral base", u"\U0001F600" + Repeat(acute, 31), u"\U0001F600" + Repeat(acute, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8Of(c.given), Utf8Of(c.laidOut));
    }
}

}  // namespace
