#include <gtest/gtest.h>

#include "platform/obsapi/wide_string.h"
#include "tests/obsapi/test_text.h"

#include <cfloat>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "platform/obsapi/xconfig.h"

namespace {

// Makes a null result comparable and printable; a WideString can't be built from a null pointer.
WideString Str(const WCHAR* text)
{
    return text ? WideString(text) : WideString(TEXT("<null>"));
}

class XConfigTest : public ::testing::Test {
protected:
    XConfig config;
    // Must stay below config: members are initialized in the order of declaration, and this one
    // calls into config. The element belongs to config, and tests that parse into config ask for
    // the root again instead of using this pointer.
    XElement* root = config.GetRootElement();
};

TEST_F(XConfigTest, ElementsAreFoundByNameAndOwnedByTheirParent)
{
    XElement* scenes = root->CreateElement(TEXT("scenes"));
    XElement* first = scenes->CreateElement(TEXT("场景"));
    // Names need not be unique. A second call with the same name adds another element, and
    // GetElement finds the one created first.
    XElement* second = scenes->CreateElement(TEXT("场景"));
    EXPECT_NE(first, second);
    EXPECT_EQ(scenes->GetElement(TEXT("场景")), first);  // the first of that name
    EXPECT_EQ(scenes->GetElement(TEXT("other")), nullptr);
    EXPECT_EQ(scenes->GetElement(nullptr), nullptr);
    EXPECT_EQ(first->GetParent(), scenes);
    EXPECT_EQ(scenes->GetParent(), root);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(Str(first->GetName()), TEXT("场景"));
    EXPECT_EQ(XElementAccess::ChildCount(scenes), 2u);
    EXPECT_EQ(XElementAccess::Child(scenes, 1), second);
    // An index past the last child gives null, so callers can walk the children without asking for
    // the count.
    EXPECT_EQ(XElementAccess::Child(scenes, 2), nullptr);
    // Once the first element is gone, the same name leads to the second. The removed pointer isn't
    // used from here on.
    EXPECT_TRUE(XElementAccess::RemoveElement(scenes, first));
    EXPECT_EQ(scenes->GetElement(TEXT("场景")), second);
    // Removal looks at direct children alone: second sits one level further down, so nothing is
    // removed and false comes back.
    EXPECT_FALSE(XElementAccess::RemoveElement(root, second));  // not root's child
}

TEST_F(XConfigTest, AbsentKeysGiveTheDefaults)
{
    EXPECT_EQ(root->GetInt(TEXT("fontSize"), 48), 48);
    EXPECT_EQ(root->GetFloat(TEXT("baseSizeCX"), 32.5f), 32.5f);
    EXPECT_EQ(root->GetString(TEXT("font"), TEXT("Arial")), WideString(TEXT("Arial")));
    // Without a default an absent key gives null, which lets a caller tell it from a key that
    // holds an empty text.
    EXPECT_EQ(root->GetString(TEXT("font")), nullptr);
    EXPECT_EQ(root->GetInt(nullptr, 3), 3);
}

TEST_F(XConfigTest, EveryKindReadsWithEveryGetter)
{
    // One row writes the key "k" through one setter and lists what the three getters make of it.
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    // The odd default -7777 marks "no number here" and can't be mistaken for a value in the table.
    struct Case {
        const char* what;
        void (*set)(XElement*);
        int asInt;      // with default -7777
        float asFloat;  // with default -7777
        const WCHAR* asString;
    };
    const float none = -7777.0f;
    // Fractions are cut toward zero, so -2.5 reads as -2. Integers out of range stop at INT_MIN or
    // INT_MAX. INT_MAX as a float is 2147483648, the nearest value a float can hold. A text counts
    // as a number only if all of it is one, apart from blanks around it: "12px" gives the default
    // here, where String::ToInt would give 12. "1e99" is too large for a float and gives the float
    // default, yet still reads as INT_MAX. A whole float is written "2.0", which keeps it apart
    // from an integer.
    const Case cases[] = {
        {"int", [](XElement* e) { e->SetInt(TEXT("k"), -16777216); }, -16777216, -16777216.0f,
         TEXT("-16777216")},
        {"int max", [](XElement* e) { e->SetInt(TEXT("k"), INT_MAX); }, INT_MAX, 2147483648.0f,
         TEXT("2147483647")},
        {"float 2.5", [](XElement* e) { e->SetFloat(TEXT("k"), 2.5f); }, 2, 2.5f, TEXT("2.5")},
        {"float -2.5", [](XElement* e) { e->SetFloat(TEXT("k"), -2.5f); }, -2, -2.5f, TEXT("-2.5")},
        {"float 2", [](XElement* e) { e->SetFloat(TEXT("k"), 2.0f); }, 2, 2.0f, TEXT("2.0")},
        {"float 1e10", [](XElement* e) { e->SetFloat(TEXT("k"), 1e10f); }, INT_MAX, 1e10f, TEXT("1e+10")},
        {"float -1e10", [](XElement* e) { e->SetFloat(TEXT("k"), -1e10f); }, INT_MIN, -1e10f, TEXT("-1e+10")},
        {"text 48", [](XElement* e) { e->SetString(TEXT("k"), TEXT("48")); }, 48, 48.0f, TEXT("48")},
        {"text 2.5", [](XElement* e) { e->SetString(TEXT("k"), TEXT(" 2.5 ")); }, 2, 2.5f, TEXT(" 2.5 ")},
        {"text -3.75", [](XElement* e) { e->SetString(TEXT("k"), TEXT("-3.75")); }, -3, -3.75f,
         TEXT("-3.75")},
        {"text +5", [](XElement* e) { e->SetString(TEXT("k"), TEXT("+5")); }, 5, 5.0f, TEXT("+5")},
        {"text 1e3", [](XElement* e) { e->SetString(TEXT("k"), TEXT("1e3")); }, 1000, 1000.0f, TEXT("1e3")},
        {"text huge", [](XElement* e) { e->SetString(TEXT("k"), TEXT("99999999999")); }, INT_MAX,
         99999999999.0f, TEXT("99999999999")},
        {"text abc", [](XElement* e) { e->SetString(TEXT("k"), TEXT("abc")); }, -7777, none, TEXT("abc")},
        {"text 12px", [](XElement* e) { e->SetString(TEXT("k"), TEXT("12px")); }, -7777, none, TEXT("12px")},
        {"text empty", [](XElement* e) { e->SetString(TEXT("k"), TEXT("")); }, -7777, none, TEXT("")},
        {"text null", [](XElement* e) { e->SetString(TEXT("k"), nullptr); }, -7777, none, TEXT("")},
        {"text 1e99", [](XElement* e) { e->SetString(TEXT("k"), TEXT("1e99")); }, INT_MAX, none,
         TEXT("1e99")},
        {"text CJK digits", [](XElement* e) { e->SetString(TEXT("k"), TEXT("４８")); }, -7777, none,
         TEXT("４８")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each row, so a row can't read the value that an earlier one left under
        // the same key.
        XConfig fresh;
        XElement* e = fresh.GetRootElement();
        c.set(e);
        EXPECT_EQ(e->GetInt(TEXT("k"), -7777), c.asInt);
        EXPECT_EQ(e->GetFloat(TEXT("k"), none), c.asFloat);
        // The key exists in each row, so "def" must not come back, not even for an empty text or
        // one set from null.
        EXPECT_EQ(Str(e->GetString(TEXT("k"), TEXT("def"))), c.asString);
    }
}

TEST_F(XConfigTest, FloatsReadBackExactlyInMemoryAndThroughTheFile)
{
    // Picks values that a short decimal form or a careless parser would lose: the sign of zero, a
    // third, the largest float, the smallest denormal and normal ones, and both infinities.
    const float values[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            3.4028235e38f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            16777215.0f,
                            -123456.789f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < std::size(values); ++i) {
        // Builds a separate key for each value: "fa" for index 0, "fb" for index 1 and so on. The
        // reading loop below must form the same names.
        const WideString key = TEXT("f") + WideString(1, static_cast<WCHAR>(TEXT('a') + i));
        root->SetFloat(key.c_str(), values[i]);
    }
    // NaN is kept out of the array because it is checked by kind, not by its bits.
    root->SetFloat(TEXT("nan"), std::numeric_limits<float>::quiet_NaN());
    XConfig reloaded;
    ASSERT_TRUE(reloaded.Parse(config.Serialize())) << U8(Str(reloaded.GetError()));
    // The same checks run on the tree as it was set and on the one parsed from its text, so a
    // failure in the first pass points to the getters and setters, not to the file format.
    for (const XElement* e :
         {static_cast<const XElement*>(root), static_cast<const XElement*>(reloaded.GetRootElement())}) {
        for (size_t i = 0; i < std::size(values); ++i) {
            const WideString key = TEXT("f") + WideString(1, static_cast<WCHAR>(TEXT('a') + i));
            const float read = e->GetFloat(key.c_str(), 99.0f);
            // Compares bits, because == calls -0.0 and 0.0 equal and would hide a lost sign.
            EXPECT_EQ(std::memcmp(&read, &values[i], sizeof read), 0) << "value " << values[i];
        }
        EXPECT_TRUE(std::isnan(e->GetFloat(TEXT("nan"), 0.0f)));
        // NaN has no integer value and no nearest limit, so the integer getter falls back to the
        // default.
        EXPECT_EQ(e->GetInt(TEXT("nan"), 5), 5);
    }
}

TEST_F(XConfigTest, WritingAKeyReplacesItInPlaceAndKeepsOtherTextsValid)
{
    root->SetString(TEXT("font"), TEXT("宋体"));
    root->SetInt(TEXT("color"), 1);
    // This pointer is held while 200 keys and a child are added. Values must therefore stay where
    // they are when the element grows; storage that moves its items would leave the pointer
    // dangling.
    const WCHAR* font = root->GetString(TEXT("font"));
    for (int i = 0; i < 200; ++i) root->SetInt((String(TEXT("key")) << i).c_str(), i);
    root->CreateElement(TEXT("child"));
    EXPECT_EQ(Str(font), TEXT("宋体"));  // still the same storage
    // Compares addresses: the getter must still hand out the same storage, not an equal copy.
    EXPECT_EQ(font, root->GetString(TEXT("font")));
    root->SetFloat(TEXT("color"), 0.5f);  // another kind, same place
    // "font", "color" and the 200 numbered keys. Writing "color" a second time added none.
    EXPECT_EQ(XElementAccess::KeyCount(root), 202u);
    EXPECT_EQ(Str(XElementAccess::KeyName(root, 0)), TEXT("font"));
    EXPECT_EQ(Str(XElementAccess::KeyName(root, 1)), TEXT("color"));
    EXPECT_EQ(root->GetFloat(TEXT("color")), 0.5f);
    EXPECT_TRUE(XElementAccess::RemoveKey(root, TEXT("color")));
    EXPECT_FALSE(XElementAccess::HasKey(root, TEXT("color")));
    // Removal closes the gap and keeps the order, so the key behind "color" moves up to index 1.
    EXPECT_EQ(Str(XElementAccess::KeyName(root, 1)), TEXT("key0"));
}

// Keys and children set, removed and made again in a random order, against a
// plain list of what the element should hold: lookups by name find the key of
// that exact name (case counts) and the first child of that name, positions
// count among each kind in order, and the file lists the items in order.
TEST_F(XConfigTest, LookupsFollowEveryChangeOfTheElement)
{
    struct Expected {
        WideString name;
        bool child;
        XElement* element;  // the child
        int value;          // the key's
    };
    std::vector<Expected> model;
    const WideString names[] = {TEXT("a"), TEXT("A"), TEXT("key"), TEXT("Key"), TEXT("点歌"), TEXT("")};
    std::mt19937 random(2027);
    XElement* data = root->CreateElement(TEXT("data"));
    for (int step = 0; step < 3000; ++step) {
        const WideString& name = names[random() % std::size(names)];
        switch (random() % 4) {
            case 0: {  // a key set: in its place, or added at the end
                const int value = step;
                data->SetInt(name.c_str(), value);
                auto same = std::find_if(model.begin(), model.end(),
                                         [&](const Expected& e) { return !e.child && e.name == name; });
                if (same != model.end()) {
                    same->value = value;
                } else {
                    model.push_back({name, false, nullptr, value});
                }
                break;
            }
            case 1: {  // a key removed
                auto same = std::find_if(model.begin(), model.end(),
                                         [&](const Expected& e) { return !e.child && e.name == name; });
                EXPECT_EQ(XElementAccess::RemoveKey(data, name.c_str()), same != model.end());
                if (same != model.end()) model.erase(same);
                break;
            }
            case 2:  // a child made, another of that name perhaps
                model.push_back({name, true, data->CreateElement(name.c_str()), 0});
                break;
            default: {  // a child removed: the first, or a later one of that name
                std::vector<size_t> ofName;
                for (size_t i = 0; i < model.size(); ++i)
                    if (model[i].child && model[i].name == name) ofName.push_back(i);
                if (ofName.empty()) break;
                const size_t at = ofName[random() % ofName.size()];
                EXPECT_TRUE(XElementAccess::RemoveElement(data, model[at].element));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
        }

        SCOPED_TRACE(testing::Message() << "after step " << step);
        for (const WideString& wanted : names) {
            const Expected* key = nullptr;
            const Expected* child = nullptr;
            for (const Expected& e : model) {
                if (e.name != wanted) continue;
                if (!e.child && key == nullptr) key = &e;
                if (e.child && child == nullptr) child = &e;
            }
            ASSERT_EQ(XElementAccess::HasKey(data, wanted.c_str()), key != nullptr) << U8(wanted);
            ASSERT_EQ(data->GetInt(wanted.c_str(), -1), key ? key->value : -1) << U8(wanted);
            ASSERT_EQ(data->GetElement(wanted.c_str()), child ? child->element : nullptr) << U8(wanted);
        }
        std::vector<const Expected*> keys, children;
        for (const Expected& e : model) (e.child ? children : keys).push_back(&e);
        ASSERT_EQ(XElementAccess::KeyCount(data), keys.size());
        ASSERT_EQ(XElementAccess::ChildCount(data), children.size());
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(Str(XElementAccess::KeyName(data, i)), keys[i]->name);
        for (size_t i = 0; i < children.size(); ++i)
            ASSERT_EQ(XElementAccess::Child(data, i), children[i]->element);
        ASSERT_EQ(XElementAccess::KeyName(data, keys.size()), nullptr);
        ASSERT_EQ(XElementAccess::Child(data, children.size()), nullptr);
    }
    ASSERT_GT(model.size(), 3u);

    // The file lists the items in their order, and reads back the same.
    std::string expected = "data {\n";
    for (const Expected& e : model) {
        const std::string name = U8(e.name);
        const bool bare = !name.empty() && name.find_first_not_of("aAkeyK") == std::string::npos;
        expected += "    " + (bare ? name : "\"" + name + "\"");
        expected += e.child ? " {\n    }\n" : " : " + std::to_string(e.value) + "\n";
    }
    expected += "}\n";
    EXPECT_EQ(config.Serialize(), expected);
    XConfig reloaded;
    ASSERT_TRUE(reloaded.Parse(expected)) << U8(Str(reloaded.GetError()));
    EXPECT_EQ(reloaded.Serialize(), expected);
}

TEST_F(XConfigTest, FileRoundTripKeepsTextsNamesKindsAndOrder)
{
    // Gathers the characters that mean something in the file format, such as quotes, braces, '#',
    // backslash and line breaks, plus one character that takes two UTF-16 units. Written without
    // escaping, they would end the text early or be taken for a comment.
    const WideString odd =
        TEXT("MirovanTV点歌源 \"quoted\" {braces} | {|} a\\b\tc\r\nnext line # not a comment \U0001F3B5");
    // The two surrogates are separated by other units and so don't form a pair, and neither has a
    // valid UTF-8 form on its own. The writer needs another way to store them, and they must come
    // back unit for unit.
    const WideString lone =
        WideString(TEXT("lone ")) + WCHAR(0xD800) + TEXT(" x") + WCHAR(0xDC01) + WCHAR(0x01);
    XElement* source = root->CreateElement(TEXT("sources"))->CreateElement(TEXT("点歌 \"源\" {1}"));
    source->SetFloat(TEXT("cx"), 320.5f);
    XElement* data = source->CreateElement(TEXT("data"));
    data->SetString(TEXT("font"), TEXT("微软雅黑"));
    data->SetString(TEXT("text"), odd.c_str());
    data->SetString(TEXT("lone"), lone.c_str());
    // A text that looks like a number must stay a text. The quotes in the file carry that
    // difference, as the check on the saved bytes shows.
    data->SetString(TEXT("number text"), TEXT("48"));
    data->SetInt(TEXT("color"), -16777216);
    data->SetString(TEXT(""), TEXT("empty name"));
    // This key is set after the child element was created, so keys and elements alternate and the
    // comparison of the two serialized trees also covers the order between them.
    source->SetFloat(TEXT("cy"), 58.25f);
    root->CreateElement(TEXT(""));

    const auto path =
        std::filesystem::temp_directory_path() /
        ("obsapi_scene_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    const WideString widePath = WidePath(path);
    ASSERT_TRUE(config.Save(widePath.c_str())) << U8(Str(config.GetError()));
    XConfig loaded;
    ASSERT_TRUE(loaded.Open(widePath.c_str())) << U8(Str(loaded.GetError()));

    XElement* source2 =
        loaded.GetRootElement()->GetElement(TEXT("sources"))->GetElement(TEXT("点歌 \"源\" {1}"));
    ASSERT_NE(source2, nullptr);
    XElement* data2 = source2->GetElement(TEXT("data"));
    ASSERT_NE(data2, nullptr);
    EXPECT_EQ(Str(data2->GetString(TEXT("font"))), TEXT("微软雅黑"));
    EXPECT_EQ(Str(data2->GetString(TEXT("text"))), odd);
    EXPECT_EQ(Str(data2->GetString(TEXT("lone"))), lone);
    EXPECT_EQ(data2->GetInt(TEXT("color")), -16777216);
    EXPECT_EQ(Str(data2->GetString(TEXT(""))), TEXT("empty name"));
    EXPECT_EQ(source2->GetFloat(TEXT("cx")), 320.5f);
    EXPECT_EQ(source2->GetFloat(TEXT("cy")), 58.25f);
    EXPECT_EQ(Str(XElementAccess::KeyName(source2, 1)), TEXT("cy"));
    EXPECT_NE(loaded.GetRootElement()->GetElement(TEXT("")), nullptr);
    // The same tree gives the same file: kinds and order came through.
    EXPECT_EQ(loaded.Serialize(), config.Serialize());

    const std::string onDisk = ReadBytes(path);
    EXPECT_NE(onDisk.find("font : \"微软雅黑\""), std::string::npos) << onDisk;  // readable UTF-8
    EXPECT_NE(onDisk.find("color : -16777216"), std::string::npos);
    // The name needs its quotes because of the space, and the value needs them to be read back as
    // a text, not as a number.
    EXPECT_NE(onDisk.find("\"number text\" : \"48\""), std::string::npos);
    std::filesystem::remove(path);
}

// What a user wrote in the file comes back when the file is read and written
// again: comments, blank lines, the byte-order mark, CRLF and every number as
// it was written.
TEST_F(XConfigTest, ReadingAndWritingKeepsCommentsLineEndsAndNumbersAsWritten)
{
    using namespace std::literals;
    const std::string_view files[] = {
        // LF, no byte-order mark.
        "# my scene\n"
        "\n"
        "scene {  # the only one\n"
        "    width : 1920\n"
        "    # below: out of 32 bits, kept as written\n"
        "    big : 4294967295\n"
        "    huge : 99999999999   # eleven digits\n"
        "    half : 1.50\n"
        "    plus : +7\n"
        "    zero : -0\n"
        "    tiny : 1e-3\n"
        "    name : \"点歌 # not a comment\"\n"
        "    sources {\n"
        "        # nothing yet\n"
        "    }  # end of sources\n"
        "\n"
        "}\n"
        "# the end\n"
        "\n"sv,
        // CRLF with a byte-order mark.
        "\xEF\xBB\xBF# 场景\r\n"
        "scene {\r\n"
        "    x : 40.0\r\n"
        "    color : -16777216  # opaque black\r\n"
        "}\r\n"sv,
        // The last line without its line end, after an item, a '}' or a comment.
        "a : 1"sv,
        "a : 1\r\nb {\r\n}"sv,
        "\"ключ\" : 1\n# the end"sv,
    };
    for (const std::string_view file : files) {
        SCOPED_TRACE(std::string(file));
        XConfig read;
        ASSERT_TRUE(read.Parse(file)) << U8(Str(read.GetError()));
        EXPECT_EQ(read.Serialize(), file);
    }

    XConfig read;
    ASSERT_TRUE(read.Parse(files[0]));
    XElement* scene = read.GetRootElement()->GetElement(TEXT("scene"));
    ASSERT_NE(scene, nullptr);
    const struct {
        const WCHAR* key;
        const WCHAR* text;
        int asInt;
        float asFloat;
    } numbers[] = {
        {TEXT("width"), TEXT("1920"), 1920, 1920.0f},
        {TEXT("big"), TEXT("4294967295"), INT_MAX, 4294967295.0f},
        {TEXT("huge"), TEXT("99999999999"), INT_MAX, 99999999999.0f},
        {TEXT("half"), TEXT("1.50"), 1, 1.5f},
        {TEXT("plus"), TEXT("+7"), 7, 7.0f},
        {TEXT("zero"), TEXT("-0"), 0, 0.0f},
        {TEXT("tiny"), TEXT("1e-3"), 0, 1e-3f},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(U8(n.key));
        EXPECT_EQ(Str(scene->GetString(n.key)), n.text);
        EXPECT_EQ(scene->GetInt(n.key, -1), n.asInt);
        EXPECT_EQ(scene->GetFloat(n.key, -1.0f), n.asFloat);
    }

    // A value set anew is written in its own form; its comment stays. A key
    // removed takes its comments along.
    scene->SetInt(TEXT("huge"), 5);
    scene->SetFloat(TEXT("half"), 2.0f);
    XElementAccess::RemoveKey(scene, TEXT("big"));
    const std::string written = read.Serialize();
    EXPECT_NE(written.find("    huge : 5   # eleven digits\n"), std::string::npos) << written;
    EXPECT_NE(written.find("    half : 2.0\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("below: out of 32 bits"), std::string::npos) << written;
    EXPECT_EQ(written.find("big"), std::string::npos) << written;

    // Added to, a file without a last line end still has none.
    XConfig unended;
    ASSERT_TRUE(unended.Parse("a : 1"));
    unended.GetRootElement()->SetInt(TEXT("b"), 2);
    EXPECT_EQ(unended.Serialize(), "a : 1\nb : 2");

    // Items are written anew in the file's own layout; their comments stay.
    XConfig untidy;
    ASSERT_TRUE(untidy.Parse("a:1#one\n\t\"b\"   {\n  c :   \"x\"\n   }\n"));
    EXPECT_EQ(untidy.Serialize(), "a : 1#one\nb {\n    c : \"x\"\n}\n");
}

TEST_F(XConfigTest, MalformedTextIsRefusedWithItsLineAndTheTreeStays)
{
    using namespace std::literals;
    struct Case {
        std::string_view text;
        const char* error;  // the start of GetError
    };
    const Case cases[] = {
        {"a : 1\nb 2\n"sv, "line 2: expected ':' or '{'"},
        {"a {\n  b : 1\n"sv, "line 2: the element 'a' opened on line 1 is not closed"},
        {"}\n"sv, "line 1: '}' without an open element"},
        {"a : \"open\n"sv, "line 1: the text has no closing quote"},
        {"a : abc\n"sv, "line 1: a value is a number or a quoted text"},
        {"a : 1 2\n"sv, "line 1: unexpected text after the value"},
        {"a :\n"sv, "line 1: expected a value"},
        {"x : 1\n\n# note\na : \"\\q\"\n"sv, "line 4: unknown escape"},
        {"a : \"\\u12\"\n"sv, "line 1: \\u needs four hex digits"},
        {"a : \"\\u0000\"\n"sv, "line 1: a text can't hold"},
        {"a : \"\xFF\"\n"sv, "line 1: the text is not valid UTF-8"},
        {"a : 1e99\n"sv, "line 1: the number is beyond the range"},
        {"a { b\n}\n"sv, "line 1: unexpected text after '{'"},
        {"a {\n} x\n"sv, "line 2: unexpected text after '}'"},
        {"= : 1\n"sv, "line 1: expected a name"},
        {"\"a\" : 1\nb : 2\0\n"sv, "line 2: the line holds a NUL byte"},
        // The writer quotes such names.
        {"ключ : 1\n"sv,
         "line 1: a name of other characters than ASCII letters, digits and _.-$ is written in quotes"},
        {"a {\n    font点歌 {\n    }\n}\n"sv, "line 2: a name of other characters"},
        {"a\xC2\xA0 : 1\n"sv, "line 1: a name of other characters"},
    };
    root->SetInt(TEXT("kept"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_FALSE(config.Parse(c.text));
        const WideString error = Str(config.GetError());
        EXPECT_EQ(error.substr(0, std::strlen(c.error)), WideString(c.error, c.error + std::strlen(c.error)));
        EXPECT_EQ(config.GetRootElement()->GetInt(TEXT("kept")), 1);
    }
    EXPECT_TRUE(config.Parse("\xEF\xBB\xBF# comment\r\n  a : 1   # trailing\r\n\"b c\" {\r\n}\r\n"));
    EXPECT_EQ(Str(config.GetError()), TEXT(""));
    EXPECT_EQ(config.GetRootElement()->GetInt(TEXT("a")), 1);
    EXPECT_NE(config.GetRootElement()->GetElement(TEXT("b c")), nullptr);
}

TEST_F(XConfigTest, NestingDeeperThanTheLimitIsRefused)
{
    std::string deep;
    for (int i = 0; i < 600; ++i) deep += "e {\n";
    EXPECT_FALSE(config.Parse(deep));
    EXPECT_EQ(Str(config.GetError()).substr(0, 9), TEXT("line 513:"));
}

TEST_F(XConfigTest, NoPrefixOrMutationOfAValidFileCrashes)
{
    XElement* data = root->CreateElement(TEXT("data"));
    data->SetString(TEXT("text"), TEXT("点歌 \"x\" \\ {|}\n"));
    data->SetFloat(TEXT("size"), 2.5f);
    data->CreateElement(TEXT("inner"))->SetInt(TEXT("n"), -3);
    const std::string valid = config.Serialize();
    // Runs from the empty text to the complete one. Some prefixes are valid files, so success is
    // accepted, and a refusal must name a line.
    for (size_t n = 0; n <= valid.size(); ++n) {
        XConfig other;
        if (!other.Parse(std::string_view(valid).substr(0, n))) {
            EXPECT_EQ(Str(other.GetError()).substr(0, 5), TEXT("line "));
        }
    }
    // The fixed seed gives the same 2000 mutated texts in each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = valid;
        // Overwrites up to three bytes with arbitrary values, NUL and invalid UTF-8 among them.
        // The length stays the same, which leaves shortened texts to the loop above.
        for (int k = 0; k < 3; ++k) mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        XConfig other;
        if (!other.Parse(mutated)) {
            // A mutation inside a text or number may still leave a valid file, so the test asks
            // for an error message only when the parse fails.
            EXPECT_FALSE(Str(other.GetError()).empty());
        }
    }
}

// A folder of its own for one test, removed after it.
class SceneFolder {
public:
    SceneFolder()
        : path(std::filesystem::temp_directory_path() /
               ("obsapi_save_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path / "scenes");
        std::filesystem::create_directories(path / "links");
    }
    ~SceneFolder() { std::filesystem::remove_all(path); }
    // Every file below the folder that is no link, by its path from the folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (!entry.is_symlink() && entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(path).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
    const std::filesystem::path path;
};

// Saved through a symbolic link, the file the link leads to gets the new
// text, with its permissions; the link stays as it was.
TEST_F(XConfigTest, SavingThroughALinkWritesTheFileItLeadsTo)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // The links to make (link, what it holds), from the folder; the first is saved to.
        std::vector<std::pair<std::string, std::string>> links;
        bool targetThere;
    };
    const Case cases[] = {
        {"a link by a relative path from another folder", {{"links/scene.txt", "../scenes/scene.txt"}}, true},
        {"a link by an absolute path", {{"links/scene.txt", "<folder>/scenes/scene.txt"}}, true},
        {"a link to a link",
         {{"links/scene.txt", "other.txt"}, {"links/other.txt", "../scenes/scene.txt"}},
         true},
        {"a link to a file not there yet", {{"links/scene.txt", "../scenes/scene.txt"}}, false},
    };
    root->SetInt(TEXT("saved"), 2);
    const std::string text = config.Serialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SceneFolder folder;
        const fs::path target = folder.path / "scenes" / "scene.txt";
        if (c.targetThere) {
            std::ofstream(target, std::ios::binary) << "old : 1\n";
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        }
        for (const auto& [link, to] : c.links) {
            std::string leadsTo = to;
            if (leadsTo.rfind("<folder>", 0) == 0) leadsTo = folder.path.string() + leadsTo.substr(8);
            fs::create_symlink(leadsTo, folder.path / link);
        }

        const fs::path saved = folder.path / c.links[0].first;
        ASSERT_TRUE(config.Save(WidePath(saved).c_str())) << U8(Str(config.GetError()));
        EXPECT_EQ(ReadBytes(target), text);
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"scenes/scene.txt"}) << "links stay links";
        for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(folder.path / link)) << link;
        if (c.targetThere) {
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }

    // Links that lead round in a circle: nothing is written, and the message says why.
    const SceneFolder folder;
    fs::create_symlink("b.txt", folder.path / "links" / "a.txt");
    fs::create_symlink("a.txt", folder.path / "links" / "b.txt");
    const WideString circle = WidePath(folder.path / "links" / "a.txt");
    EXPECT_FALSE(config.Save(circle.c_str()));
    const WideString error = Str(config.GetError());
    EXPECT_EQ(error.substr(0, 12 + circle.size()), TEXT("can't write ") + circle) << U8(error);
    EXPECT_NE(error.find(TEXT("symbolic link")), WideString::npos) << U8(error);
    EXPECT_TRUE(folder.Files().empty());
}

TEST_F(XConfigTest, MissingFileIsAClearError)
{
    EXPECT_FALSE(config.Open(TEXT("/nonexistent/dir/scene.txt")));
    // The message repeats the path it was given, so a user can see which file is meant.
    EXPECT_EQ(Str(config.GetError()), TEXT("can't open /nonexistent/dir/scene.txt"));
    EXPECT_FALSE(config.Save(TEXT("/nonexistent/dir/scene.txt")));
    // A null path is reported as a failure, like a file that can't be opened.
    EXPECT_FALSE(config.Open(nullptr));
}

}  // namespace
