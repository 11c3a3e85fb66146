// An arbitrary "data" element (any keys, any value kinds: negative and huge
// font sizes, opacities outside 0..100, NaN and huge outline sizes, odd face
// names, texts up to 1 MB) through the settings message, the base-size
// measurement and a real render into a checking graphics system.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checking_graphics.h"
#include "fuzz/settings_entries.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "settings/configuration.h"
#include "settings/settings_keys.h"
#include "settings/settings_message.h"
#include "source/mirovan_music_image.h"
#include "tests/support/text.h"

namespace {

constexpr size_t kMaxText = size_t{1} << 20;
// What one input may cost. Pango 1.50 lays out a text in time that grows with
// the square of its line count (30,000 lines: 37 s here). Cairo keeps
// coordinates in 24.8 fixed point: glyphs beyond about 8.4 million pixels
// wrap around, and drawing or stroking such a line takes from seconds to many
// minutes (a 1 MB line of mixed scripts at 40 px: over 200 s; 2,730
// characters outlined at the largest font: over 100 s). An outline costs
// about 0.1 ms a character even in range (100,000 under ASan: 100 s). These
// are known costs (docs/performance.md); the fuzzer keeps a line within 4
// million pixels (its length times the cell height), 1,000 line breaks and,
// outlined, 2,048 characters, so that a bounded run explores.
constexpr size_t kMaxLineBreaks = 1000;
constexpr long long kMaxLinePixels = 4'000'000;
constexpr size_t kMaxOutlinedText = 2048;

using fuzz::Entry;
using fuzz::ParseEntries;

std::u16string Repeated(const std::string& utf8, size_t repeat)
{
    std::u16string fragment = test::Utf16(utf8);
    for (size_t at; (at = fragment.find(u"\\n")) != std::u16string::npos;) fragment.replace(at, 2, u"\n");
    std::u16string text;
    for (size_t i = 0; i < repeat && text.size() + fragment.size() <= kMaxText && !fragment.empty(); ++i)
        text += fragment;
    if (text.empty()) text = fragment.substr(0, kMaxText);
    size_t breaks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == u'\n' || text[i] == u'\r') && ++breaks > kMaxLineBreaks) return text.substr(0, i);
    }
    return text;
}

const WCHAR* Wide(const std::u16string& text)
{
    return reinterpret_cast<const WCHAR*>(text.c_str());
}

// Fills the element and gives the text to show.
std::u16string Apply(const std::vector<Entry>& entries, XElement* data)
{
    std::u16string shown = u"正在播放: 晴天 - 周杰伦";
    for (const Entry& entry : entries) {
        const std::u16string key = test::Utf16(entry.key);
        if (entry.key == "@text") {
            shown = Repeated(entry.value, entry.repeat);
            continue;
        }
        switch (entry.kind) {
            case 'i':
                data->SetInt(Wide(key), static_cast<int>(static_cast<std::uint32_t>(
                                            std::strtoll(entry.value.c_str(), nullptr, 0))));
                break;
            case 'f':
                data->SetFloat(Wide(key), std::strtof(entry.value.c_str(), nullptr));
                break;
            case 's':
                data->SetString(Wide(key), Wide(Repeated(entry.value, entry.repeat)));
                break;
            default:
                break;
        }
    }
    return shown;
}

size_t CountSeparators(const String& message)
{
    size_t count = 0;
    for (UINT i = 0; i + 2 < message.length; ++i) {
        if (message.text[i] == u'{' && message.text[i + 1] == u'|' && message.text[i + 2] == u'}') ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size)
{
    static fuzz::CheckingGraphics graphics;
    static const bool installed = (InstallGraphics(&graphics), true);
    (void)installed;

    XConfig config;
    XElement* data = config.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
    std::u16string text =
        Apply(ParseEntries(std::string_view(reinterpret_cast<const char*>(bytes), size)), data);
    const long long cell = std::clamp<long long>(
        std::llabs(static_cast<long long>(data->GetInt(TEXT("fontSize"), 40))), 16, 16384);
    if (text.size() > static_cast<size_t>(kMaxLinePixels / cell))
        text.resize(static_cast<size_t>(kMaxLinePixels / cell));
    if (data->GetInt(TEXT("outline"), 0) == 1 && text.size() > kMaxOutlinedText)
        text.resize(kMaxOutlinedText);
    const long blocks = HostAllocator().LiveBlocks();

    // The settings message: 30 fields, the last one an integer.
    {
        const String message = FormatSettingsMessage(data);
        fuzz::Check(message.length >= 4 && std::u16string_view(message.text, 4) == u"Set:",
                    "begins with Set:");
        fuzz::Check(CountSeparators(message) >= 29, "at least 29 separators");
        fuzz::Check(message.length < 3 || std::u16string_view(message.text + message.length - 3, 3) != u"{|}",
                    "never ends with a separator");
    }

    {
        STATE_LOCK();
        CurrentText = reinterpret_cast<const WCHAR*>(text.c_str());
        SettingsElement = data;
        TextChanged = true;
        ++TextVersion;
    }

    // The base size: at least 32 by 32, a number.
    MeasureBaseSize();
    const float cx = data->GetFloat(TEXT("baseSizeCX"), 32.0f);
    const float cy = data->GetFloat(TEXT("baseSizeCY"), 32.0f);
    fuzz::Check(std::isfinite(cx) && std::isfinite(cy) && cx >= 32.0f && cy >= 32.0f,
                "base size of 32 or more");

    // A real render: sides even, from 32 to 8192, pixels handed over in full.
    graphics.Reset();
    ImageSource* made = CreateSource(data);
    fuzz::Check(made != nullptr, "a source is made");
    // Rendered on the render worker: handed over, waited for, uploaded.
    made->ApplyPendingChanges();
    static_cast<MirovanMusicImage*>(made)->WaitForPendingRenders();
    made->ApplyPendingChanges();
    made->Draw(Vect2{0, 0}, Vect2{64, 64});
    delete made;
    fuzz::Check(graphics.Textures() <= 1, "one render hands over at most one texture");
    fuzz::Check(graphics.LiveTextures() == 0, "the source destroys its texture");
    fuzz::Check(HostAllocator().LiveBlocks() == blocks, "the host allocator gets its blocks back");

    STATE_LOCK();
    SettingsElement = nullptr;
    return 0;
}
