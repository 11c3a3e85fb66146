// A module as the system loads it: a static object, an entry point, one
// export. Every event is reported to the test program, which also decides
// what the entry point answers.
#include <windows.h>

// Defined by the test program (exported from it).
extern "C" BOOL TestModuleEvent(int event, HINSTANCE instance, LPVOID reserved);

namespace {

constexpr int staticConstructed = 100;
constexpr int staticDestroyed = 101;

struct StaticObject {
    StaticObject() { TestModuleEvent(staticConstructed, nullptr, nullptr); }
    ~StaticObject() { TestModuleEvent(staticDestroyed, nullptr, nullptr); }
};

StaticObject staticObject;

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason,
                                                               LPVOID reserved)
{
    return TestModuleEvent(static_cast<int>(reason), instance, reserved);
}

extern "C" __attribute__((visibility("default"))) int TestModuleAnswer()
{
    return 42;
}
