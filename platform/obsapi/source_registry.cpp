/*
 * Keeps the source classes that plug-ins register in one process-wide list and answers lookups
 * from it. Registrations arrive through the global `API` pointer; the free functions reach the
 * same object through TheAPI and hold its mutex while they touch `records`. Results go out as
 * copies, so a later registration or clear can't invalidate what a caller holds.
 */
#include "platform/obsapi/source_registry.h"

#include <mutex>

APIInterface::~APIInterface() = default;

namespace {

class HostAPI : public APIInterface {
public:
    void RegisterImageSourceClass(const WCHAR* className, const WCHAR* displayName, OBSCREATEPROC createProc,
                                  OBSCONFIGPROC configProc) override
    {
        if (className == nullptr) {
            AppWarning(TEXT("RegisterImageSourceClass: a class without a name is refused"));
            return;
        }
        try {
            SourceClassRecord record{className, displayName ? displayName : TEXT(""), createProc, configProc};
            std::lock_guard lock(mutex);
            records.push_back(std::move(record));
        } catch (const std::bad_alloc&) {
            AppWarning(TEXT("RegisterImageSourceClass: out of memory"));
        }
    }

    std::mutex mutex;
    std::vector<SourceClassRecord> records;
};

HostAPI& TheAPI()
{
    // Created on first use and never deleted, so calls during static initialisation or at exit
    // still find a live object.
    static HostAPI* const instance = new HostAPI;
    return *instance;
}

}  // namespace

APIInterface* API = &TheAPI();

std::vector<SourceClassRecord> RegisteredSourceClasses()
{
    HostAPI& api = TheAPI();
    std::lock_guard lock(api.mutex);
    return api.records;
}

bool FindSourceClass(const WCHAR* className, SourceClassRecord* found)
{
    if (className == nullptr) return false;
    HostAPI& api = TheAPI();
    std::lock_guard lock(api.mutex);
    // Searched from the newest back, so a repeated name yields its latest registration.
    for (auto it = api.records.rbegin(); it != api.records.rend(); ++it) {
        if (it->className == className) {
            if (found != nullptr) *found = *it;
            return true;
        }
    }
    return false;
}

void ClearRegisteredSourceClasses()
{
    HostAPI& api = TheAPI();
    std::lock_guard lock(api.mutex);
    api.records.clear();
}
