/*
 * Answers text lookups by key from a table that can be swapped while the program runs. A file is
 * parsed into a complete table before the shared locale object sees it, so a bad line changes
 * nothing. Lookups and swaps take the same mutex, and replaced tables are kept so that pointers
 * already returned stay good. The `locale` pointer and both loading functions work on the same
 * single instance.
 */
#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/locale_table.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/obsapi/utf8_text.h"

LocaleStringLookup::~LocaleStringLookup() = default;

namespace {

using Table = std::map<WideString, WideString, std::less<>>;

Table BuiltInTable()
{
    return Table{
        {TEXT("Sources.TextSource.FontNotFound"), TEXT("找不到字体“$1”。The font '$1' was not found.")},
    };
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

WideString Unescaped(const WideString& value)
{
    WideString out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash before any other character, or at the very end, is kept as it stands: `a\qb`
        // stays four characters long, while `a\nb` becomes three.
        if (value[i] == TEXT('\\') && i + 1 < value.size()) {
            const WCHAR next = value[i + 1];
            if (next == TEXT('n') || next == TEXT('t') || next == TEXT('\\')) {
                out += next == TEXT('n') ? TEXT('\n') : next == TEXT('t') ? TEXT('\t') : TEXT('\\');
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// The file's table, or "line N: what".
std::optional<Table> ParseTable(std::string_view text, std::string& problem)
{
    // Left in place, the byte order mark would become part of the first key, since Trimmed drops
    // only spaces and tabs.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Table table;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack a newline; taking the whole rest then ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        // The first '=' splits the line, so `a=b=c` gives the key `a` and the value `b=c`.
        const size_t equals = line.find('=');
        const auto fail = [&](const char* what) {
            problem = "line " + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        };
        if (equals == std::string_view::npos) return fail("expected key=value");
        const auto key = obsapi::FromUtf8(Trimmed(line.substr(0, equals)));
        const auto value = obsapi::FromUtf8(line.substr(equals + 1));
        if (!key || !value) return fail("not valid UTF-8");
        if (key->empty()) return fail("the key is empty");
        // LookupString hands out a bare pointer, so a reader would see the text cut off at the
        // NUL.
        if (value->find(TEXT('\0')) != WideString::npos) return fail("the value holds a NUL");
        table[*key] = Unescaped(*value);
    }
    return table;
}

class HostLocale : public LocaleStringLookup {
public:
    HostLocale() { Use(BuiltInTable()); }

    const WCHAR* LookupString(const WCHAR* key) override
    {
        if (key == nullptr) return TEXT("");
        std::lock_guard lock(mutex);
        const auto found = current->find(WideView(key));
        // On a miss the caller gets its own pointer back, not a copy.
        return found != current->end() ? found->second.c_str() : key;
    }

    void Use(Table table)
    {
        // On the heap the table keeps its address when `tables` grows, and so do the strings
        // inside it.
        auto kept = std::make_unique<Table>(std::move(table));
        std::lock_guard lock(mutex);
        current = kept.get();
        // Earlier tables stay: texts they handed out may still be in use.
        tables.push_back(std::move(kept));
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<Table>> tables;
    // The table that answers now, owned by `tables`; both are used only under `mutex`.
    const Table* current = nullptr;
};

// Never destroyed: the plug-in may look texts up while the process ends.
HostLocale& TheLocale()
{
    static HostLocale* const instance = new HostLocale;
    return *instance;
}

}  // namespace

LocaleStringLookup* locale = &TheLocale();

bool LoadLocaleFile(const WCHAR* path, String* error)
{
    auto report = [&](const String& what) {
        if (error != nullptr) *error = what;
        return false;
    };
    if (path == nullptr || path[0] == 0) return report(String(TEXT("no file name")));
    try {
        // Binary mode hands over the bytes unchanged; ParseTable drops the CR of a CRLF itself.
        std::ifstream file(std::filesystem::path(WideString(path)), std::ios::binary);
        if (!file) return report(String(TEXT("can't open ")) << path);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string problem;
        auto table = ParseTable(content, problem);
        if (!table) {
            const auto wide = obsapi::FromUtf8(problem);
            return report(String(path) << TEXT(": ") << (wide ? wide->c_str() : TEXT("malformed")));
        }
        TheLocale().Use(std::move(*table));
        // Success empties `error`, so that a message from an earlier call doesn't linger.
        if (error != nullptr) *error = String();
        return true;
    } catch (const std::bad_alloc&) {
        return report(String(TEXT("out of memory")));
    }
}

void UseBuiltInLocale()
{
    TheLocale().Use(BuiltInTable());
}
