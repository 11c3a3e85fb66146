// Reading the frame and the sources out of a scene tree.
#include <gtest/gtest.h>

#include "hostapp/scene_layout.h"
#include "platform/obsapi/xconfig.h"

namespace {

std::u16string Name(const SceneSource& s)
{
    return s.name;
}

TEST(SceneLayoutTest, ReadsFrameAndSourcesInOrder)
{
    XConfig config;
    ASSERT_TRUE(
        config.Parse("scene {\n"
                     "    width : 800\n"
                     "    height : 600\n"
                     "    backdropTop : -16777216\n"
                     "    backdropBottom : -1\n"
                     "    sources {\n"
                     "        \"二\" {\n"
                     "            class : \"C\"\n"
                     "            x : 10.5\n"
                     "            y : 20\n"
                     "            cx : 300.0\n"
                     "            cy : 40.0\n"
                     "        }\n"
                     "        one {\n"
                     "            class : \"C\"\n"
                     "        }\n"
                     "    }\n"
                     "}\n"));
    SceneLayout layout;
    std::string error;
    ASSERT_TRUE(ReadSceneLayout(config.GetRootElement(), &layout, &error)) << error;
    EXPECT_EQ(layout.width, 800u);
    EXPECT_EQ(layout.height, 600u);
    // The scene text holds colours as signed decimals, and the reader must keep their bits:
    // -16777216 is 0xFF000000 and -1 is 0xFFFFFFFF.
    EXPECT_EQ(layout.backdropTop, 0xFF000000u);
    EXPECT_EQ(layout.backdropBottom, 0xFFFFFFFFu);
    // A wrong count has to end the test here, because the lines below index both entries.
    ASSERT_EQ(layout.sources.size(), 2u);
    // "二" comes first in the text but sorts after "one" by code unit, so a reader that ordered
    // sources by name would fail here.
    EXPECT_EQ(Name(layout.sources[0]), u"二") << "file order is drawing order";
    EXPECT_EQ(layout.sources[0].className, u"C");
    EXPECT_FLOAT_EQ(layout.sources[0].pos.x, 10.5f);
    EXPECT_FLOAT_EQ(layout.sources[0].pos.y, 20.0f);
    EXPECT_FLOAT_EQ(layout.sources[0].size.x, 300.0f);
    EXPECT_FLOAT_EQ(layout.sources[0].size.y, 40.0f);
    EXPECT_FLOAT_EQ(layout.sources[1].size.x, 0.0f) << "no size: the source's base size later";
    EXPECT_NE(FindSceneSource(layout, u"one"), nullptr);
    EXPECT_EQ(FindSceneSource(layout, u"three"), nullptr);
    // The layout points at the node inside the config's own tree, not at a copy. From "one" the
    // first parent is "sources" and the second is "scene".
    EXPECT_EQ(layout.sources[1].element->GetParent()->GetParent(),
              config.GetRootElement()->GetElement(TEXT("scene")));
}

// A "scene" element with nothing in it is valid: width, height and backdrop take their defaults,
// and a missing "sources" element means no sources. A missing "scene" element is an error, as the
// next test shows.
TEST(SceneLayoutTest, DefaultsForAnEmptyScene)
{
    XConfig config;
    ASSERT_TRUE(config.Parse("scene {\n}\n"));
    SceneLayout layout;
    std::string error;
    ASSERT_TRUE(ReadSceneLayout(config.GetRootElement(), &layout, &error)) << error;
    EXPECT_EQ(layout.width, 1280u);
    EXPECT_EQ(layout.height, 720u);
    EXPECT_EQ(layout.backdropTop, 0xFF000000u);
    EXPECT_TRUE(layout.sources.empty());
}

TEST(SceneLayoutTest, RefusesWhatIsNoScene)
{
    // Pairs of scene text and the words the error must contain. The sizes 0 and 9000 lie on either
    // side of the permitted range, and a missing class and an empty one give the same reason. The
    // -5.0 row shows that a size can be refused although it is a number.
    const std::pair<const char*, const char*> table[] = {
        {"", "no \"scene\" element"},
        {"other {\n}\n", "no \"scene\" element"},
        {"scene {\n    width : 0\n}\n", "scene width 0 is not from 1 to 8192"},
        {"scene {\n    height : 9000\n}\n", "scene height 9000 is not from 1 to 8192"},
        {"scene {\n    width : \"wide\"\n}\n", "scene width \"wide\" is not a number"},
        {"scene {\n    sources {\n        a {\n        }\n    }\n}\n", "source \"a\" has no class"},
        {"scene {\n    sources {\n        a {\n            class : \"\"\n        }\n    }\n}\n",
         "source \"a\" has no class"},
        {"scene {\n    sources {\n        a {\n            class : \"C\"\n        }\n        a {\n           "
         " class : "
         "\"C\"\n        }\n    }\n}\n",
         "two sources are named \"a\""},
        {"scene {\n    backdropTop : \"red\"\n}\n", "scene backdropTop \"red\" is not a number"},
        {"scene {\n    sources {\n        a {\n            class : \"C\"\n            cx : -5.0\n        }\n "
         "   }\n}\n",
         "source \"a\" has a bad cx"},
        {"scene {\n    sources {\n        a {\n            class : \"C\"\n            x : \"left\"\n        "
         "}\n    }\n}\n",
         "source \"a\" has a bad x"},
    };
    for (const auto& [text, reason] : table) {
        XConfig config;
        // Each text must be well-formed for the parser, even the empty one, so that the refusal
        // below comes from ReadSceneLayout. A parse failure ends the whole test, while a failed
        // expectation lets the later rows run.
        ASSERT_TRUE(config.Parse(text)) << text;
        SceneLayout layout;
        // A new string for each row, so a message left by an earlier row can't satisfy the search.
        std::string error;
        EXPECT_FALSE(ReadSceneLayout(config.GetRootElement(), &layout, &error)) << text;
        // A substring search, so the message may carry more words around the reason.
        EXPECT_NE(error.find(reason), std::string::npos) << "for " << text << " got: " << error;
    }
}

}  // namespace
