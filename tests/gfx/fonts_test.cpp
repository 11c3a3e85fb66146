// The backend's own headers first: they settle TRUE and FALSE before GLib.
#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/text_layout.h"
#include "gfx/drawing_port.h"
#include "tests/gfx/pixels.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using gfxtest::Logfont;

// Compares every byte, so characters behind the terminator of the face name count as well.
bool SameDescription(const LOGFONTW& a, const LOGFONTW& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(GdiFont, DescribesWhatItWasMadeFrom)
{
    LOGFONTW underlined = Logfont(u"Arial", 40, FW_BOLD, true);
    underlined.lfUnderline = 1;
    underlined.lfStrikeOut = 1;
    const LOGFONTW cases[] = {Logfont(u"Arial", 40), Logfont(u"宋体", -24, 0, true), underlined,
                              Logfont(u"NoSuchFace", 0), Logfont(u"", 12)};
    for (const LOGFONTW& description : cases) {
        auto font = gfx::ActivePort().CreateGdiFont(description);
        ASSERT_NE(font, nullptr);
        // Zeroed first, so a field that Describe leaves unset differs from any non-zero one in the
        // description.
        LOGFONTW back{};
        ASSERT_TRUE(font->Describe(&back));
        EXPECT_TRUE(SameDescription(back, description));
        EXPECT_FALSE(font->Describe(nullptr));
        EXPECT_NE(gfx::ActivePort().CreateFontFromGdiFont(*font), nullptr);
    }
}

TEST(GdiFont, ExtremeHeightsGiveAFontAndNoCrash)
{
    // LONG_MIN has no positive counterpart in a LONG, so simply negating a negative height would
    // overflow. Whatever the height, the em size has to end up above 0 and at most 16384 pixels.
    for (const LONG height : {LONG_MIN, LONG_MAX, -1L, 1L}) {
        auto font = gfx::ActivePort().CreateFontFromLogfont(Logfont(u"Arial", height));
        ASSERT_NE(font, nullptr) << height;
        const gfx::cairo::FontSetup* setup = gfx::cairo::SetupOf(font.get());
        ASSERT_NE(setup, nullptr);
        EXPECT_GT(setup->EmPixels(), 0.0);
        EXPECT_LE(setup->EmPixels(), 16384.0);
    }
}

// The thread keeps the fonts it resolved: each description still gets its own
// setup, the same as a thread resolving it for the first time, also when more
// descriptions pass than it keeps and when they differ in one field only.
TEST(GdiFont, ResolvedAgainGivesTheSameSetup)
{
    std::vector<LOGFONTW> cases = {Logfont(u"Arial", 40),          Logfont(u"Arial", -40),
                                   Logfont(u"Arial", 41),          Logfont(u"Arial", 40, FW_BOLD),
                                   Logfont(u"Arial", 40, 0, true), Logfont(u"宋体", 40),
                                   Logfont(u"微软雅黑", 40),       Logfont(u"", 40),
                                   Logfont(u"NoSuchFace", 40),     Logfont(u"Arial", 0)};
    LOGFONTW underlined = Logfont(u"Arial", 40);
    underlined.lfUnderline = 1;
    LOGFONTW struck = Logfont(u"Arial", 40);
    struck.lfStrikeOut = 1;
    cases.push_back(underlined);
    cases.push_back(struck);

    // The parts of a setup that the test compares, copied out so they outlive it. A description
    // that does not resolve gives the default values, so it must fail alike in the fresh and in
    // the repeated pass.
    struct Made {
        std::string description;
        double em = 0;
        bool underline = false;
        bool strikeout = false;
    };
    auto make = [](const LOGFONTW& description) {
        std::optional<gfx::cairo::FontSetup> setup = gfx::cairo::ResolveFont(description);
        if (!setup) return Made{};
        // Pango hands over ownership of this string. Made copies it into a std::string, so it can
        // be freed before returning.
        char* text = pango_font_description_to_string(setup->description.get());
        Made made{text, setup->EmPixels(), setup->underline, setup->strikeout};
        g_free(text);
        return made;
    };
    // Each one first resolved on a thread of its own, with nothing kept yet.
    std::vector<Made> fresh;
    for (const LOGFONTW& description : cases) {
        // Joining at once keeps the threads strictly one after another. So push_back needs no
        // lock, and fresh[i] belongs to cases[i]. Starting a new thread per description is what
        // guarantees that nothing resolved earlier is kept.
        std::thread([&] { fresh.push_back(make(description)); }).join();
    }
    // All rounds run on the main thread, in three orders. With twelve cases, round 2 visits 0, 5,
    // 10, 3, 8, 1, 6, 11, 4, 9, 2, 7: each once, because 5 and 12 share no factor. A case count
    // divisible by five would break that; ten cases would visit only 0 and 5.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            // Forwards, backwards, and every second one.
            const std::size_t i =
                round == 1 ? cases.size() - 1 - k : (round == 2 ? (k * 5) % cases.size() : k);
            const Made again = make(cases[i]);
            EXPECT_EQ(again.description, fresh[i].description) << round << " " << i;
            EXPECT_EQ(again.em, fresh[i].em) << round << " " << i;
            EXPECT_EQ(again.underline, fresh[i].underline) << round << " " << i;
            EXPECT_EQ(again.strikeout, fresh[i].strikeout) << round << " " << i;
        }
    }
}

// A GDI font from another port reaches the backend through its description.
TEST(GdiFont, ForeignFontIsTakenByItsDescription)
{
    class Foreign final : public gfx::GdiFont {
    public:
        // The comma operator does the assignment first and then yields true as the result.
        bool Describe(LOGFONTW* out) const override { return *out = Logfont(u"Arial", 30), true; }
    };
    class Unreadable final : public gfx::GdiFont {
    public:
        bool Describe(LOGFONTW*) const override { return false; }
    };
    EXPECT_NE(gfx::ActivePort().CreateFontFromGdiFont(Foreign{}), nullptr);
    // A font that cannot describe itself leaves the backend nothing to resolve, so the result is
    // null instead of a default font.
    EXPECT_EQ(gfx::ActivePort().CreateFontFromGdiFont(Unreadable{}), nullptr);
}

TEST(FaceNames, WindowsFacesMapToInstalledFamilies)
{
    struct Case {
        const char* face;
        const char* family;
    };
    // Case does not matter ("simsun", "ARIAL"), and a Chinese face is known by its Chinese and its
    // Latin name. "Arial Black" must come back unchanged although "ARIAL" is mapped, so a match on
    // the beginning of a name would be wrong.
    for (const Case& c : {Case{"宋体", "Noto Serif CJK SC"}, Case{"新宋体", "Noto Serif CJK SC"},
                          Case{"simsun", "Noto Serif CJK SC"}, Case{"微软雅黑", "Noto Sans CJK SC"},
                          Case{"Microsoft YaHei", "Noto Sans CJK SC"}, Case{"黑体", "Noto Sans CJK SC"},
                          Case{"SimHei", "Noto Sans CJK SC"}, Case{"ARIAL", "Liberation Sans"},
                          Case{"DejaVu Serif", "DejaVu Serif"}, Case{"Arial Black", "Arial Black"}}) {
        EXPECT_EQ(gfx::cairo::MapFaceName(c.face), c.family) << c.face;
    }
}

// The families Pango actually took for each character of the text.
std::string FamiliesOf(std::u16string_view text, const gfx::Font& font, int* unknownGlyphs)
{
    // A view need not end in a NUL, but the length of -1 passed below makes the layout read up to
    // one. The copy supplies it.
    const std::u16string owned(text);
    gfx::cairo::GObjectPtr<PangoLayout> layout;
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. The result
    // of SetupOf is dereferenced unchecked, so the font must be one of this backend's.
    EXPECT_EQ(gfx::cairo::LayOutText(owned.c_str(), -1, *gfx::cairo::SetupOf(&font), {}, {}, &layout),
              gfx::Ok);
    *unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout.get());
    std::string families;
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    do {
        // Pango reports a null run at the end of each line, which is skipped. A family is appended
        // once per run, so one that occurs in two separate runs appears twice.
        if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) {
            gfx::cairo::FontDescriptionPtr used(pango_font_describe(run->item->analysis.font));
            // The family name belongs to the description, so it is copied into the string before
            // the description is released.
            families += pango_font_description_get_family(used.get());
            families += ";";
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return families;
}

TEST(CjkText, ChineseFacesTakeChineseFontsWithoutMissingGlyphs)
{
    struct Case {
        const char16_t* face;
        const char* family;
    };
    for (const Case& c : {Case{u"宋体", "Noto Serif CJK SC"}, Case{u"微软雅黑", "Noto Sans CJK SC"}}) {
        auto font = gfx::ActivePort().CreateFontFromLogfont(Logfont(c.face, 40));
        ASSERT_NE(font, nullptr);
        int unknown = -1;
        // The exact match demands a single run: a fallback for even one character would add
        // another family to the string.
        EXPECT_EQ(FamiliesOf(u"晴天周杰伦", *font, &unknown), std::string(c.family) + ";");
        EXPECT_EQ(unknown, 0);
    }
}

TEST(CjkText, HanInALatinFaceFallsBackToAChineseFont)
{
    auto font = gfx::ActivePort().CreateFontFromLogfont(Logfont(u"Arial", 40));
    ASSERT_NE(font, nullptr);
    int unknown = -1;
    // The text mixes scripts, so at least two runs are expected, for instance "Liberation
    // Sans;Noto Sans CJK SC;". The checks search for parts of that string and so fix neither the
    // number nor the order of the runs, nor whether the Chinese family is the serif or the sans
    // one.
    const std::string families = FamiliesOf(u"Now: 晴天", *font, &unknown);
    EXPECT_EQ(unknown, 0);
    EXPECT_NE(families.find("Liberation Sans;"), std::string::npos) << families;
    EXPECT_NE(families.find(" CJK SC;"), std::string::npos) << families;
}

}  // namespace
