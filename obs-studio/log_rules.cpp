#include "obs-studio/log_rules.h"

namespace obs_rules {
namespace {

constexpr std::string_view kComponentPrefix = "MirovanMusicBLL: ";

// How the component's chat decisions begin (its LogText sentences).
constexpr std::string_view kDecisions[] = {
    "Request by ",                 // a viewer's request, accepted or refused
    "Now playing ",                // the next song starts
    "Finished ",                   // a song ended
    "Gift from ",                  // a gift counted
    "Skip by ",                    // a viewer's skip refused
    "Skipped by its requester: ",  // a viewer skipped their own song
};

// "Stopped <song> for a request.": a paid request cut the free song.
constexpr std::string_view kCutHead = "Stopped ";
constexpr std::string_view kCutTail = " for a request.";

}  // namespace

LineLevel LevelOfLine(std::string_view line)
{
    if (!line.starts_with(kComponentPrefix)) return LineLevel::Info;
    const std::string_view sentence = line.substr(kComponentPrefix.size());
    for (const std::string_view head : kDecisions)
        if (sentence.starts_with(head)) return LineLevel::Debug;
    if (sentence.starts_with(kCutHead) && sentence.ends_with(kCutTail)) return LineLevel::Debug;
    return LineLevel::Info;
}

}  // namespace obs_rules
