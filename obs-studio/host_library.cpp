#include "obs-studio/host_library.h"

#include <cstdarg>
#include <map>
#include <mutex>
#include <utility>

#include "obs-studio/log_rules.h"
#include "platform/obsapi/text_format.h"
#include "platform/obsapi/utf8_text.h"

namespace mirovan_obs {
namespace {

// One log line; a line that can't be made (no memory) is lost.
// The level -1: as the line asks (obs_rules::LevelOfLine).
void WriteLine(int level, const char* prefix, const WCHAR* format, va_list args)
{
    try {
        const std::string line = obsapi::ToUtf8(obsapi::FormatTextV(format, args));
        if (level < 0)
            level = obs_rules::LevelOfLine(line) == obs_rules::LineLevel::Debug ? LOG_DEBUG : LOG_INFO;
        blog(level, "[mirovan-music] %s%s", prefix, line.c_str());
    } catch (...) {
    }
}

struct Registry {
    std::mutex mutex;
    std::optional<SourceClass> sourceClass;
    MessagePresenter presenter;
    bool holding = false;
    std::vector<std::string> held;
};

Registry& TheRegistry()
{
    // Allocated once and never deleted, so a thread still running while static objects are
    // destroyed can go on using it.
    static Registry* const registry = new Registry;
    return *registry;
}

class ModuleAPI : public APIInterface {
public:
    void RegisterImageSourceClass(const WCHAR* className, const WCHAR* displayName, OBSCREATEPROC createProc,
                                  OBSCONFIGPROC configProc) override
    {
        if (className == nullptr || createProc == nullptr) {
            AppWarning(TEXT("RegisterImageSourceClass: a class without a name or creation is refused"));
            return;
        }
        try {
            SourceClass registered{className, displayName ? displayName : className, createProc, configProc};
            Registry& registry = TheRegistry();
            std::lock_guard lock(registry.mutex);
            // The object is built before the lock is taken, and it replaces an earlier one: the
            // last registration wins.
            registry.sourceClass = std::move(registered);
        } catch (...) {
            AppWarning(TEXT("RegisterImageSourceClass: out of memory"));
        }
    }
};

// Texts from obs_module_text, as UTF-16, kept for the life of the process so
// that what LookupString hands out stays valid.
class ModuleLocale : public LocaleStringLookup {
public:
    const WCHAR* LookupString(const WCHAR* key) override
    {
        if (key == nullptr) return TEXT("");
        try {
            const WideString name(key);
            std::lock_guard lock(mutex);
            auto found = texts.find(name);
            if (found == texts.end()) {
                const std::string utf8 = obsapi::ToUtf8(name);
                // When the conversion yields no value, the key itself becomes the text and is
                // cached like a translation.
                WideString text = obsapi::FromUtf8(obs_module_text(utf8.c_str())).value_or(name);
                // A std::map entry keeps its address when others are inserted, and entries are
                // neither erased nor changed here, so the pointer returned below outlives later
                // lookups.
                found = texts.emplace(name, std::move(text)).first;
            }
            return found->second.c_str();
        } catch (...) {
            return key;
        }
    }

private:
    std::mutex mutex;
    std::map<WideString, WideString> texts;
};

ModuleAPI& TheAPI()
{
    static ModuleAPI* const api = new ModuleAPI;
    return *api;
}

ModuleLocale& TheLocale()
{
    static ModuleLocale* const table = new ModuleLocale;
    return *table;
}

}  // namespace

std::optional<SourceClass> RegisteredSourceClass()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.sourceClass;
}

void ForgetRegisteredSourceClass()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.sourceClass.reset();
}

void SetMessagePresenter(MessagePresenter presenter)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.presenter = std::move(presenter);
}

void HoldMessageBoxes()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.holding = true;
}

std::vector<std::string> ReleaseMessageBoxes()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.holding = false;
    return std::exchange(registry.held, {});
}

void PresentMessage(const std::string& text)
{
    blog(LOG_ERROR, "[mirovan-music] message box shown: %s", text.c_str());
    MessagePresenter presenter;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        presenter = registry.presenter;
    }
    if (presenter) presenter(text);
}

std::string Utf8(const WCHAR* text)
{
    if (text == nullptr) return {};
    return obsapi::ToUtf8(WideView(text));
}

}  // namespace mirovan_obs

APIInterface::~APIInterface() = default;
LocaleStringLookup::~LocaleStringLookup() = default;

APIInterface* API = &mirovan_obs::TheAPI();
LocaleStringLookup* locale = &mirovan_obs::TheLocale();

void Log(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    mirovan_obs::WriteLine(-1, "", format, args);
    va_end(args);
}

void AppWarning(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    mirovan_obs::WriteLine(LOG_WARNING, "Warning: ", format, args);
    va_end(args);
}

int OBSMessageBox(HWND, const WCHAR* text, const WCHAR*, UINT)
{
    try {
        const std::string line = mirovan_obs::Utf8(text);
        blog(LOG_ERROR, "[mirovan-music] message box: %s", line.c_str());
        mirovan_obs::MessagePresenter presenter;
        {
            mirovan_obs::Registry& registry = mirovan_obs::TheRegistry();
            std::lock_guard lock(registry.mutex);
            if (registry.holding) {
                registry.held.push_back(line);
                return 1;
            }
            presenter = registry.presenter;
        }
        if (presenter) presenter(line);
    } catch (...) {
    }
    return 1;  // IDOK
}

// OBS has its own colour picker.
void InitColorControl(HINSTANCE) {}
