// The settings fuzzers' input: the entries of a "data" element, one a line,
// a key, a kind (i, f or s), a value and, for a text, how many times it
// repeats (up to 1 MB), separated by tabs:
//
//     fontSize<TAB>i<TAB>2147483647
//     outlineSize<TAB>f<TAB>nan
//     font<TAB>s<TAB>宋体
//     free_list<TAB>s<TAB>abc<TAB>100000
//
// In a value, a backslash and an n stand for a line break. The key "@text"
// gives the shown text. Any key may be named; lines that do not parse are
// skipped. Numbers wrap to 32 bits as the element stores them.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Entry {
    std::string key;
    char kind = 0;
    std::string value;
    size_t repeat = 1;
};

inline std::vector<Entry> ParseEntries(std::string_view input)
{
    std::vector<Entry> entries;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        std::string_view rest = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        // Up to four parts between tabs: key, kind, value, repeat.
        std::string_view parts[4];
        size_t count = 0;
        while (count < 4) {
            const size_t tab = rest.find('\t');
            parts[count++] = rest.substr(0, tab);
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        if (count < 3 || parts[0].empty() || parts[1].size() != 1) continue;
        Entry entry{std::string(parts[0]), parts[1][0], std::string(parts[2]), 1};
        if (count > 3) entry.repeat = std::strtoull(std::string(parts[3]).c_str(), nullptr, 10);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace fuzz
