/*
 * Checks the host services that a plugin calls: message boxes, the locale table, source class
 * registration and colour control setup. Their records, and the current locale, are shared by the
 * whole process. The tests therefore clear what they read before they start, and most clear it
 * again at the end so that later tests begin empty. A typical test makes a call as a plugin would,
 * then reads the recorded copy and the captured log. The locale tests load real table files and
 * put the built-in table back afterwards.
 */
#include <gtest/gtest.h>

#include "platform/obsapi/wide_string.h"
#include "tests/obsapi/test_text.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/obsapi/host_services.h"

namespace {

// Turns a null result into a visible "<null>", since building a WideString from a null pointer is
// undefined and would stop the run instead of failing one check.
WideString Str(const WCHAR* text)
{
    return text ? WideString(text) : WideString(TEXT("<null>"));
}

TEST(MessageBox, RecordsTheExactTextAndLogsOneLine)
{
    ClearRecordedMessageBoxes();
    ClearCapturedLog();
    // The text carries both "%s" and a line break to show that it is handled as data, not as a
    // format. The record and the captured log keep CR and LF as they are, while stderr shows them
    // as the characters \r and \n so that one call stays one line.
    const WideString text = TEXT("错误码125：缺少组件 100%s\r\n请加群 000000000");
    testing::internal::CaptureStderr();
    EXPECT_EQ(OBSMessageBox(nullptr, text.c_str(), nullptr, 0), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "message box: 错误码125：缺少组件 100%s\\r\\n请加群 000000000\n");
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_FALSE(boxes[0].captionGiven);
    EXPECT_EQ(boxes[0].type, 0u);
    ASSERT_EQ(CapturedLog().size(), 1u);
    EXPECT_EQ(CapturedLog()[0], TEXT("message box: ") + text);
    // The second box's stderr output is captured and dropped, which keeps the test's own output
    // quiet. A null text is accepted here and still adds a record.
    testing::internal::CaptureStderr();
    OBSMessageBox(nullptr, nullptr, TEXT("caption"), 0x30);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(RecordedMessageBoxes()[1].caption, TEXT("caption"));
    EXPECT_EQ(RecordedMessageBoxes()[1].type, 0x30u);
    ClearRecordedMessageBoxes();
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ClearCapturedLog();
}

class LocaleTest : public ::testing::Test {
protected:
    // A loaded table replaces the process-wide one, so without this reset the next test would look
    // up its keys in whatever file was loaded last.
    void TearDown() override { UseBuiltInLocale(); }
    static constexpr const WCHAR* key = TEXT("Sources.TextSource.FontNotFound");
};

TEST_F(LocaleTest, BuiltInTableAnswersAndUnknownKeysComeBack)
{
    UseBuiltInLocale();
    ASSERT_NE(locale, nullptr);
    const WideString text = Str(locale->LookupString(key));
    EXPECT_NE(text, key);
    EXPECT_NE(text.find(TEXT("$1")), WideString::npos);
    const WCHAR* unknown = TEXT("No.Such.Key");
    // Both sides are pointers, so this asks for the very pointer passed in, not an equal text.
    // Such a result lives no longer than the caller's key does.
    EXPECT_EQ(locale->LookupString(unknown), unknown);
    EXPECT_EQ(Str(locale->LookupString(nullptr)), TEXT(""));
}

TEST_F(LocaleTest, ShippedTablesLoadAndEarlierTextsStayValid)
{
    // This pointer is held across both loads below. A load must therefore leave texts it handed
    // out earlier readable, even though the table they came from is no longer in use.
    const WCHAR* builtIn = locale->LookupString(key);
    const WideString builtInCopy = builtIn;
    String error;
    const std::filesystem::path dir = OBSAPI_LOCALE_DIR;
    ASSERT_TRUE(LoadLocaleFile(WidePath(dir / "en.txt").c_str(), &error)) << U8(Str(error.c_str()));
    EXPECT_EQ(Str(locale->LookupString(key)),
              TEXT("The font '$1' was not found. Please choose another font."));
    ASSERT_TRUE(LoadLocaleFile(WidePath(dir / "zh-CN.txt").c_str(), &error)) << U8(Str(error.c_str()));
    const WideString chinese = Str(locale->LookupString(key));
    EXPECT_NE(chinese.find(TEXT("找不到字体“$1”")), WideString::npos);
    EXPECT_EQ(WideString(builtIn), builtInCopy);  // handed out before the loads
}

TEST_F(LocaleTest, TableFileSyntax)
{
    const auto path =
        std::filesystem::temp_directory_path() /
        ("obsapi_locale_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    {
        std::ofstream file(path, std::ios::binary);
        // Covers a byte-order mark, a comment, a blank line, both line endings and a repeated key.
        // The bytes are written in binary mode so that the CRLF pairs reach the file unchanged.
        // The inner scope closes the stream before the file is loaded.
        file << "\xEF\xBB\xBF# comment\r\n\r\n  A.Key = two\\nlines\\t\\\\ = x\r\nA.Key=last wins\nB=\n";
    }
    String error;
    ASSERT_TRUE(LoadLocaleFile(WidePath(path).c_str(), &error)) << U8(Str(error.c_str()));
    EXPECT_EQ(Str(locale->LookupString(TEXT("A.Key"))), TEXT("last wins"));
    EXPECT_EQ(Str(locale->LookupString(TEXT("B"))), TEXT(""));
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "A=1\nno equals sign\n";
    }
    EXPECT_FALSE(LoadLocaleFile(WidePath(path).c_str(), &error));
    EXPECT_NE(Str(error.c_str()).find(TEXT(": line 2: expected key=value")), WideString::npos)
        << U8(Str(error.c_str()));
    EXPECT_EQ(Str(locale->LookupString(TEXT("A.Key"))), TEXT("last wins"));  // the table stayed
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << " K = a\\nb \n";
    }
    ASSERT_TRUE(LoadLocaleFile(WidePath(path).c_str(), &error));
    // Blanks around the key are dropped but those around the value are kept: " K = a\nb " gives
    // the key "K" and a value that starts and ends with a space. The backslash and n in the file
    // become a real line feed.
    EXPECT_EQ(Str(locale->LookupString(TEXT("K"))), TEXT(" a\nb "));
    // A load replaces the table and doesn't merge into it, so even a built-in key is unknown now
    // and comes back as itself.
    EXPECT_EQ(Str(locale->LookupString(key)), key);  // this table lacks it
    std::filesystem::remove(path);
    EXPECT_FALSE(LoadLocaleFile(TEXT("/nonexistent/zh-CN.txt"), &error));
    EXPECT_EQ(Str(error.c_str()), TEXT("can't open /nonexistent/zh-CN.txt"));
}

// Supplies a distinct function address for the registry test, which compares the stored pointer
// and doesn't call it.
ImageSource* CreateNothing(XElement*)
{
    return nullptr;
}
bool ConfigureNothing(XElement*)
{
    return true;
}

TEST(SourceRegistry, RecordsEachRegistration)
{
    ClearRegisteredSourceClasses();
    ClearCapturedLog();
    ASSERT_NE(API, nullptr);
    API->RegisterImageSourceClass(TEXT("MirovanMusic"), TEXT("MirovanTV点歌源"), CreateNothing,
                                  ConfigureNothing);
    API->RegisterImageSourceClass(TEXT("Other"), nullptr, nullptr, nullptr);
    // A null class name is refused with one warning, whereas the null display name and procedures
    // of "Other" are accepted. That leaves two records and one log line from three calls.
    API->RegisterImageSourceClass(nullptr, TEXT("x"), CreateNothing, nullptr);
    const auto classes = RegisteredSourceClasses();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].className, TEXT("MirovanMusic"));
    EXPECT_EQ(classes[0].displayName, TEXT("MirovanTV点歌源"));
    EXPECT_EQ(classes[0].createProc, &CreateNothing);
    EXPECT_EQ(classes[0].configProc, &ConfigureNothing);
    EXPECT_EQ(classes[1].displayName, TEXT(""));
    ASSERT_EQ(CapturedLog().size(), 1u);
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    EXPECT_EQ(CapturedLog()[0].rfind(TEXT("Warning: "), 0), 0u);
    SourceClassRecord found;
    EXPECT_TRUE(FindSourceClass(TEXT("MirovanMusic"), &found));
    EXPECT_EQ(found.createProc, &CreateNothing);
    EXPECT_FALSE(FindSourceClass(TEXT("Missing"), &found));
    ClearRegisteredSourceClasses();
    EXPECT_TRUE(RegisteredSourceClasses().empty());
    ClearCapturedLog();
}

TEST(ColorControl, RecordsTheModule)
{
    ResetColorControl();
    EXPECT_EQ(ColorControlModule(), nullptr);
    // Only the address matters, as a module handle to compare. Static storage keeps the recorded
    // pointer valid after the test returns.
    static HINSTANCE__ module;
    InitColorControl(&module);
    EXPECT_EQ(ColorControlModule(), &module);
    EXPECT_EQ(ColorControlCalls(), 1u);
    ResetColorControl();
}

}  // namespace
