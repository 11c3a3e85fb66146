// The views' texts: what a "view|text" payload does to the kept views, and
// that a bad payload or a full table leaves the other views as they were.
#include <gtest/gtest.h>

#include <string>

#include "plugin/view_texts.h"
#include "tests/support/text.h"

namespace {

using Text = ViewTexts::Text;

// The cast relies on WCHAR being a 16-bit unit like char16_t. The length is passed along, so the
// text is not measured by its terminator.
Text W(const std::u16string& s)
{
    return Text(reinterpret_cast<const WCHAR*>(s.c_str()), s.size());
}

std::string Shown(const ViewTexts& views, const std::u16string& name)
{
    const ViewTexts::Entry* entry = views.Find(W(name));
    return entry == nullptr ? "<none>" : test::Utf8(entry->text.c_str());
}

TEST(ViewTexts, PayloadsTable)
{
    // One character over the limit, the shortest name that is refused for its length.
    const std::u16string longName(ViewTexts::kMaxNameLength + 1, u'n');
    // For "next|a|b|c" the name is "next" and the rest, bars included, is the text. Rows with a
    // null view are refusals, and for them the table must stay as it was. "lyrics" without a bar
    // is one of them: it does not empty the view of that name.
    const struct {
        const char* what;
        std::u16string payload;
        ViewTexts::Result result;
        const char16_t* view;  // the view the payload names, when it is stored
        const char* shown;
    } cases[] = {
        {"a known name", u"nowplaying|晴天 - 周杰伦", ViewTexts::Result::Stored, u"nowplaying",
         "晴天 - 周杰伦"},
        {"any other valid name is kept too", u"my-corner_2|x", ViewTexts::Result::Stored, u"my-corner_2",
         "x"},
        {"split at the first bar", u"next|a|b|c", ViewTexts::Result::Stored, u"next", "a|b|c"},
        {"line breaks kept", u"next|1. a\n2. b\r\n3. c", ViewTexts::Result::Stored, u"next",
         "1. a\n2. b\r\n3. c"},
        {"an empty text empties the view", u"feedback|", ViewTexts::Result::Stored, u"feedback", ""},
        {"no bar", u"lyrics", ViewTexts::Result::NoSeparator, nullptr, nullptr},
        {"empty payload", u"", ViewTexts::Result::NoSeparator, nullptr, nullptr},
        {"no name", u"|text", ViewTexts::Result::BadName, nullptr, nullptr},
        {"name too long", longName + u"|text", ViewTexts::Result::BadName, nullptr, nullptr},
        {"control character in the name", u"ly\trics|text", ViewTexts::Result::BadName, nullptr, nullptr},
        {"line break in the name", u"ly\nrics|text", ViewTexts::Result::BadName, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewTexts views;
        // Each row starts from a new table holding this one view, so a refused payload must leave
        // the count at 1.
        ASSERT_EQ(views.Apply(W(u"lyrics|kept")), ViewTexts::Result::Stored);
        EXPECT_EQ(views.Apply(W(c.payload)), c.result);
        if (c.view != nullptr) {
            EXPECT_EQ(Shown(views, c.view), c.shown);
        } else {
            EXPECT_EQ(views.Count(), 1u) << "nothing new is kept";
        }
        // The null test comes first because a string cannot be built from a null pointer. A row
        // that stored to "lyrics" itself would replace the kept text, so it would be exempt.
        if (c.view == nullptr || std::u16string(c.view) != u"lyrics") {
            EXPECT_EQ(Shown(views, u"lyrics"), "kept") << "the other views stay";
        }
    }
}

TEST(ViewTexts, NamesAreExactAndUnknownViewsAreEmpty)
{
    ViewTexts views;
    views.Apply(W(u"next|queue"));
    // Near misses: another case, a prefix, a trailing blank and an empty name. Find matches the
    // whole name or returns null.
    EXPECT_EQ(views.Find(W(u"Next")), nullptr);
    EXPECT_EQ(views.Find(W(u"nex")), nullptr);
    EXPECT_EQ(views.Find(W(u"next ")), nullptr);
    EXPECT_EQ(views.Find(W(u"")), nullptr);
    EXPECT_EQ(Shown(views, u"next"), "queue");
}

TEST(ViewTexts, EachChangeGetsAHigherVersionOfItsOwn)
{
    ViewTexts views;
    views.Apply(W(u"a|1"));
    views.Apply(W(u"b|1"));
    // The number is copied because the next change to the view gives its entry another one.
    const std::uint64_t a1 = views.Find(W(u"a"))->version;
    const std::uint64_t b1 = views.Find(W(u"b"))->version;
    EXPECT_GT(a1, 0u);
    views.Apply(W(u"a|1"));  // the same text again is a change all the same
    const std::uint64_t a2 = views.Find(W(u"a"))->version;
    EXPECT_GT(a2, a1);
    EXPECT_EQ(views.Find(W(u"b"))->version, b1) << "another view's change leaves b's version";
    // A bad payload changes no version.
    views.Apply(W(u"a"));
    // This payload has no name and the one before it has no bar. Neither is stored, so neither may
    // use the occasion to raise a's version.
    views.Apply(W(u"|x"));
    EXPECT_EQ(views.Find(W(u"a"))->version, a2);

    // After Clear, versions still rise: a source that rendered an earlier
    // version never takes a new text for the one it has.
    views.Clear();
    // Clear drops the entries but must not restart the numbering, or the new text could get a
    // version that "a" has already had.
    EXPECT_EQ(views.Find(W(u"a")), nullptr);
    views.Apply(W(u"a|new"));
    EXPECT_GT(views.Find(W(u"a"))->version, a2);
}

TEST(ViewTexts, OverlongTextsAreCutNeverInsideASurrogatePair)
{
    ViewTexts views;
    const std::u16string exact(ViewTexts::kMaxTextLength, u'x');
    // A text of exactly the limit is stored whole and not reported as cut.
    EXPECT_EQ(views.Apply(W(u"a|" + exact)), ViewTexts::Result::Stored);
    EXPECT_EQ(views.Find(W(u"a"))->text.size(), ViewTexts::kMaxTextLength);

    // One unit more: the text is still stored, without the final y, and the result says so.
    EXPECT_EQ(views.Apply(W(u"a|" + exact + u"y")), ViewTexts::Result::Truncated);
    EXPECT_EQ(views.Find(W(u"a"))->text, W(exact));

    // An emoji (a surrogate pair) across the limit goes as a whole.
    const std::u16string before(ViewTexts::kMaxTextLength - 1, u'x');
    // The limit less one, plus a pair of two units, is one over. Cutting at the limit would keep
    // half of the pair, so the text ends one unit short of it.
    EXPECT_EQ(views.Apply(W(u"b|" + before + u"😀")), ViewTexts::Result::Truncated);
    EXPECT_EQ(views.Find(W(u"b"))->text, W(before));
    // Here the pair ends exactly at the limit: the limit less two, plus two. Only the z is beyond
    // it, so the emoji stays.
    EXPECT_EQ(views.Apply(W(u"c|" + before.substr(1) + u"😀z")), ViewTexts::Result::Truncated);
    EXPECT_EQ(views.Find(W(u"c"))->text, W(before.substr(1) + u"😀"));
}

TEST(ViewTexts, AFullTableDropsNewNamesAndKeepsUpdatingTheOthers)
{
    ViewTexts views;
    for (std::size_t i = 0; i < ViewTexts::kMaxViews; ++i) {
        // Names run va, vb, vc and so on, each with its own name as its text, so a mix-up between
        // views would show.
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        ASSERT_EQ(views.Apply(W(name + u"|" + name)), ViewTexts::Result::Stored);
    }
    EXPECT_EQ(views.Apply(W(u"one-too-many|x")), ViewTexts::Result::TooManyViews);
    EXPECT_EQ(views.Find(W(u"one-too-many")), nullptr);
    EXPECT_EQ(views.Count(), ViewTexts::kMaxViews);
    // The limit applies to new names only. A view that already has its place is updated even when
    // the table is full.
    EXPECT_EQ(views.Apply(W(u"va|updated")), ViewTexts::Result::Stored);
    EXPECT_EQ(Shown(views, u"va"), "updated");
    // "vp" is the sixteenth name, index 15, so this check needs kMaxViews to be at least 16.
    EXPECT_EQ(Shown(views, u"vp"), "vp");
}

}  // namespace
