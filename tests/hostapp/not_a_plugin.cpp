// A shared library with exports, but not the plug-in's.
extern "C" __attribute__((visibility("default"))) int NotAPluginAnswer()
{
    return 42;
}
