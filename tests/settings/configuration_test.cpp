// The configuration callback and the base-size measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/obsapi/xconfig.h"
#include "settings/configuration.h"
#include "tests/support/fake_clr.h"
#include "tests/support/fake_port.h"
#include "tests/support/plugin_fixture.h"

using test::Utf8;

namespace {

// Drives ConfigureTextSource and FitBaseSize with a fake runtime host and a scripted drawing port
// in place of the real ones. Commands reach runtime.host, whose results table supplies the form's
// answer, while script supplies the measured box and records the fonts and texts asked for. An
// accepted form leads to a measurement, whose fitted size goes into the "data" element and from
// there to cx and cy of the source; other answers end before the measurement. The tests read the
// outcome from the elements, the log, the recorded message boxes and the plug-in's globals.
const std::string kConfigurationFailed = "发生错误,设置失败，请检查插件文件是否损坏";

TEST(FitBaseSize, RaisesTheHeightToTheFontSizeThenKeeps32AsTheMinimum)
{
    // In the first row, 10x20 at size 48, the height rises to 48 and the width to 32. In the
    // second, 30 already exceeds size 24, so the minimum alone lifts it to 32. The NAN row must
    // also give 32 by 32: NaN compares false with any number, so the way a comparison is written
    // decides whether it gets through.
    const struct {
        float width, height;
        int fontSize;
        float cx, cy;
    } cases[] = {
        {10, 20, 48, 32, 48}, {200.5f, 30, 24, 200.5f, 32}, {300, 50, 40, 300, 50}, {32, 32, 10, 32, 32},
        {0, 0, 48, 32, 48},   {0, 0, 20, 32, 32},           {40, 33, 60, 40, 60},   {NAN, NAN, 0, 32, 32},
    };
    for (const auto& c : cases) {
        const BaseSize size = FitBaseSize(c.width, c.height, c.fontSize);
        EXPECT_EQ(size.cx, c.cx) << c.width << "x" << c.height << " at " << c.fontSize;
        EXPECT_EQ(size.cy, c.cy) << c.width << "x" << c.height << " at " << c.fontSize;
    }
}

class ConfigurationTest : public test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        RuntimeHost = &runtime.host;
        // The source starts without a "data" child, so tests that need stored settings create one
        // first.
        source = config.GetRootElement()->CreateElement(TEXT("source"));
    }
    // Looked up anew on each call, because ConfigureTextSource can create the element during a
    // test.
    XElement* Data() { return source->GetElement(TEXT("data")); }

    fake::Runtime runtime;
    fake::PortScript script;
    // Keeps a reference to script, so script has to be declared first; usePort in turn needs port.
    // Destruction runs in reverse and takes the port out of use before it is gone.
    fake::Port port{script};
    gfx::ScopedPort usePort{port};
    XConfig config;
    XElement* source = nullptr;
};

TEST_F(ConfigurationTest, ANullElementIsRefusedWithAWarning)
{
    // Some other element is made current first, so that an unchanged pointer shows the refused
    // call left SettingsElement alone.
    XElement* before = config.GetRootElement()->CreateElement(TEXT("other"));
    SettingsElement = before;
    EXPECT_FALSE(ConfigureTextSource(nullptr));
    EXPECT_EQ(test::LogLines(), (std::vector<std::string>{"Warning: ConfigureTextSource: NULL element"}));
    EXPECT_EQ(SettingsElement, before);
    EXPECT_TRUE(runtime.host.commands.empty());
}

TEST_F(ConfigurationTest, WithoutARuntimeHostTheDataElementIsMadeCurrentAndNothingSent)
{
    RuntimeHost = nullptr;
    // A missing host gives false like a refused form, but without the message box that failures
    // bring.
    EXPECT_FALSE(ConfigureTextSource(source));
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(SettingsElement, Data());
    EXPECT_FALSE(SettingsChanged);  // no settings message was built
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_FALSE(ConfigurationOpen);
}

TEST_F(ConfigurationTest, AcceptedFormMeasuresAndCopiesTheBaseSize)
{
    // An answer of 0 means the form was accepted.
    runtime.host.results["ShowForm"] = 0;
    // No fontSize is stored, so the fit uses 48: the height goes from 20 to 48 and the width from
    // 10 to 32, the values expected below.
    script.measuredBox = {0, 0, 10, 20};
    ASSERT_TRUE(ConfigureTextSource(source));

    // A source without "data" gets an empty one: the all-defaults message.
    ASSERT_NE(Data(), nullptr);
    // The settings have to arrive before the form is shown, hence the fixed order of the two
    // commands.
    ASSERT_EQ(runtime.host.commands.size(), 2u);
    // rfind with position 0 tests for a prefix. The message defaults to 宋体 at 40, unlike the
    // measurement below, which has its own defaults.
    EXPECT_EQ(runtime.host.commands[0].rfind("Set:{|}宋体{|}-28672{|}40{|}", 0), 0u);
    EXPECT_EQ(runtime.host.commands[1], "ShowForm");

    // Measured in the measurement's own defaults: Arial at 48.
    ASSERT_EQ(script.fontsRequested.size(), 1u);
    const LOGFONTW& font = script.fontsRequested[0];
    EXPECT_EQ(Utf8(font.lfFaceName), "Arial");
    EXPECT_EQ(font.lfHeight, 48);
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfCharSet, 0);
    EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(script.measuredTexts, (std::vector<std::string>{Utf8(CurrentText.c_str())}));
    // The render's string format, and no text rendering hint.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"SetFlags 2052", "SetTrimming 2"}));

    EXPECT_EQ(Data()->GetFloat(TEXT("baseSizeCX")), 32.0f);
    EXPECT_EQ(Data()->GetFloat(TEXT("baseSizeCY")), 48.0f);
    EXPECT_EQ(source->GetFloat(TEXT("cx")), 32.0f);
    EXPECT_EQ(source->GetFloat(TEXT("cy")), 48.0f);
    EXPECT_EQ(test::LogLines(), (std::vector<std::string>{"cxcx32.000000", "cxcx48.000000"}));
    EXPECT_TRUE(TextChanged);
    EXPECT_TRUE(SettingsChanged);
}

TEST_F(ConfigurationTest, TheFontSettingsOfTheElementAreMeasured)
{
    runtime.host.results["ShowForm"] = 0;
    // Shared by all rows, and a stored font stays stored. The row without a font key therefore has
    // to come first.
    XElement* data = source->CreateElement(TEXT("data"));
    const struct {
        const WCHAR* font;  // null: no key
        const char* face;
    } cases[] = {
        {nullptr, "Arial"},
        {TEXT(""), "Arial"},
        {TEXT("微软雅黑"), "微软雅黑"},
        {TEXT("A face name that is longer than thirty-one characters"), "A face name that is longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        // The script keeps adding to this list, so without the clear the size check would fail
        // from the second row on.
        script.fontsRequested.clear();
        if (c.font != nullptr) data->SetString(TEXT("font"), c.font);
        data->SetInt(TEXT("fontSize"), 24);
        // A value other than 1 shows that bold is not limited to exactly 1.
        data->SetInt(TEXT("bold"), 2);
        data->SetInt(TEXT("italic"), 1);
        ASSERT_TRUE(ConfigureTextSource(source));
        ASSERT_EQ(script.fontsRequested.size(), 1u);
        // lfFaceName holds 32 characters with its terminator, so the long name is cut after 31,
        // which is just behind "than".
        EXPECT_EQ(Utf8(script.fontsRequested[0].lfFaceName), c.face);
        EXPECT_EQ(script.fontsRequested[0].lfHeight, 24);
        EXPECT_EQ(script.fontsRequested[0].lfWeight, FW_BOLD);
        EXPECT_EQ(script.fontsRequested[0].lfItalic, 1);
    }
}

TEST_F(ConfigurationTest, AnEmptyTextMeasuresTheHint)
{
    runtime.host.results["ShowForm"] = 0;
    CurrentText = String();
    // At font size 24 the height stays 30 and is then raised to the minimum of 32, while the width
    // of 200.5 passes through unchanged.
    script.measuredBox = {0, 0, 200.5f, 30};
    source->CreateElement(TEXT("data"))->SetInt(TEXT("fontSize"), 24);
    ASSERT_TRUE(ConfigureTextSource(source));
    EXPECT_EQ(script.measuredTexts, (std::vector<std::string>{"输入房间号并点击启动按钮开始运行"}));
    EXPECT_EQ(source->GetFloat(TEXT("cx")), 200.5f);
    EXPECT_EQ(source->GetFloat(TEXT("cy")), 32.0f);
}

TEST_F(ConfigurationTest, TheFormsOtherAnswers)
{
    const struct {
        const char* name;
        // The form's own answer, as opposed to delivery, which tells whether the command could be
        // run at all. The last two rows pair a failed delivery with 0, the accepting answer, so
        // the delivery status has to be checked as well.
        DWORD result;
        HRESULT delivery;
        bool messageBox;
    } cases[] = {
        {"not accepted", 1, S_OK, false},
        {"failure 2", 2, S_OK, true},
        {"failure -1", 0xFFFFFFFFu, S_OK, true},
        {"assembly missing", 0, COR_E_FILENOTFOUND, true},
        {"Command threw", 0, COR_E_TARGETINVOCATION, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes and font requests would otherwise carry over from the previous row.
        ClearRecordedMessageBoxes();
        script.fontsRequested.clear();
        runtime.host.results["ShowForm"] = c.result;
        runtime.host.executeStatus = c.delivery;
        EXPECT_FALSE(ConfigureTextSource(source));
        EXPECT_EQ(test::MessageBoxTexts(),
                  c.messageBox ? std::vector<std::string>{kConfigurationFailed} : std::vector<std::string>{});
        EXPECT_TRUE(script.fontsRequested.empty());  // nothing measured
        EXPECT_FALSE(XElementAccess::HasKey(source, TEXT("cx")));
    }
}

TEST_F(ConfigurationTest, AFontThatCannotBeMadeIsReportedAndTheStoredSizeCopied)
{
    runtime.host.results["ShowForm"] = 0;
    script.fontsAvailable = false;
    XElement* data = source->CreateElement(TEXT("data"));
    data->SetString(TEXT("font"), TEXT("NoSuchFace"));
    // Still true: the form was accepted, and a failed measurement does not change that.
    ASSERT_TRUE(ConfigureTextSource(source));

    String expected(locale->LookupString(TEXT("Sources.TextSource.FontNotFound")));
    expected.FindReplace(TEXT("$1"), TEXT("NoSuchFace"));
    EXPECT_EQ(test::MessageBoxTexts(), (std::vector<std::string>{Utf8(expected.c_str())}));
    // Guards the comparison above. If the locale text had no $1, the replacement would do nothing
    // and both sides would match without naming the font.
    EXPECT_NE(Utf8(expected.c_str()).find("NoSuchFace"), std::string::npos);
    // A successful measurement logs lines starting with "cxcx", so none may appear here.
    for (const std::string& line : test::LogLines())
        EXPECT_EQ(line.rfind("cxcx", 0), std::string::npos) << line;
    EXPECT_FALSE(XElementAccess::HasKey(data, TEXT("baseSizeCX")));
    // The default of -1 tells a stored 0 from a missing key: 0 was really copied, although no base
    // size exists.
    EXPECT_EQ(source->GetFloat(TEXT("cx"), -1.0f), 0.0f);
    EXPECT_EQ(source->GetFloat(TEXT("cy"), -1.0f), 0.0f);

    // A stored base size is what gets copied.
    data->SetFloat(TEXT("baseSizeCX"), 120.5f);
    data->SetFloat(TEXT("baseSizeCY"), 60.0f);
    // Fonts are still unavailable, so 120.5 and 60 can come from the stored keys alone.
    ASSERT_TRUE(ConfigureTextSource(source));
    EXPECT_EQ(source->GetFloat(TEXT("cx")), 120.5f);
    EXPECT_EQ(source->GetFloat(TEXT("cy")), 60.0f);
}

TEST_F(ConfigurationTest, SettingsElementStaysOnTheConfiguredSourceWhileTheFormIsOpen)
{
    XElement* data = source->CreateElement(TEXT("data"));
    bool openDuringForm = false;
    XElement* currentDuringForm = nullptr;
    // Runs while the command is being executed, which is the one moment when the state during the
    // open form can be seen. The "Set:" command also passes through here and is skipped.
    runtime.host.onCommand = [&](const std::string& command) {
        if (command != "ShowForm") return;
        openDuringForm = ConfigurationOpen;
        currentDuringForm = SettingsElement;
    };
    // The form is declined here, so the check at the end shows that ConfigurationOpen is cleared
    // on this path too.
    runtime.host.results["ShowForm"] = 1;
    EXPECT_FALSE(ConfigureTextSource(source));
    EXPECT_TRUE(openDuringForm);
    EXPECT_EQ(currentDuringForm, data);
    EXPECT_FALSE(ConfigurationOpen);
}

}  // namespace
