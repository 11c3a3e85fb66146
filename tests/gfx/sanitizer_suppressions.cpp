// The sanitizers' suppressions for this test binary, for the font libraries.
//
// ThreadSanitizer: Fontconfig, GLib, Pango, HarfBuzz and Cairo are not
// instrumented. Their reference counts and atomics, and GLib's futex-based
// mutexes and queues (which hand fontconfig results over from Pango's own
// worker threads), are invisible to it, so it reports races on data they share
// correctly. The port's own objects are never shared between threads.
//
// LeakSanitizer: fontconfig keeps a few blocks of its configuration (parsed
// once per process) until the process ends.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpangocairo-1.0.so\n"
           "race:libharfbuzz.so\n"
           "race:libcairo.so\n"
           "race:libpixman-1.so\n"
           "race:libfreetype.so\n";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
