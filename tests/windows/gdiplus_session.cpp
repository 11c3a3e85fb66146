// main() of the test programs that draw: GDI+ is started around the tests,
// as the host does for the plug-in.
#include <windows.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

namespace {

class GdiplusSession final : public testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override
    {
        if (token != 0) Gdiplus::GdiplusShutdown(token);
        token = 0;
    }

private:
    ULONG_PTR token = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new GdiplusSession);  // owned by GoogleTest
    return RUN_ALL_TESTS();
}
