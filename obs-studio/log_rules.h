// Which of the plug-in's log lines OBS's log gets at debug level. The
// component reports every chat decision (each request and its answer, each
// song that starts or ends, each gift, a viewer's skip): at a busy chat that
// is many lines a second, so they go to debug, which OBS writes only when
// asked (--verbose). Start and stop, errors, and the streamer's commands —
// what they did, why they were refused, a viewer refused one — stay at info.
// No libobs here.
#pragma once

#include <string_view>

namespace obs_rules {

enum class LineLevel { Info, Debug };

// The level of one line as the plug-in logs it (UTF-8, the component's
// lines beginning with "MirovanMusicBLL: ").
LineLevel LevelOfLine(std::string_view line);

}  // namespace obs_rules
