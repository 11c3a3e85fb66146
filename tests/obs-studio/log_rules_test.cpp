// Which of the plug-in's lines go to OBS's log at debug level.
#include <gtest/gtest.h>

#include "obs-studio/log_rules.h"

namespace {

using obs_rules::LevelOfLine;
using obs_rules::LineLevel;

TEST(ObsLogRules, ChatDecisionsAreDebugTheRestInfo)
{
    struct Case {
        const char* line;
        LineLevel level;
    };
    for (const Case& c : {
             // Chat decisions.
             Case{"MirovanMusicBLL: Request by 小鱼 for 晴天 - 林远 accepted, free, playing now.",
                  LineLevel::Debug},
             Case{"MirovanMusicBLL: Request by 阿杰 for \"x\" refused: the song catalogue has no such song.",
                  LineLevel::Debug},
             Case{"MirovanMusicBLL: Now playing 晴天 - 林远, requested by 小鱼.", LineLevel::Debug},
             Case{"MirovanMusicBLL: Finished 晴天 - 林远 from the free list.", LineLevel::Debug},
             Case{"MirovanMusicBLL: Gift from 小鱼: value 10, unspent 0.", LineLevel::Debug},
             Case{"MirovanMusicBLL: Skip by 阿杰 refused: nothing is playing.", LineLevel::Debug},
             Case{"MirovanMusicBLL: Skipped by its requester: 晴天 - 林远, requested by 小鱼.",
                  LineLevel::Debug},

             Case{"MirovanMusicBLL: Stopped 晴天 - 林远 from the free list for a request.", LineLevel::Debug},
             // Start, stop, errors, the streamer's commands.
             Case{"MirovanMusicBLL: Song requests started for room obs: 10 songs, 1 chat lines, time x4.",
                  LineLevel::Info},
             Case{"MirovanMusicBLL: Song requests stopped.", LineLevel::Info},
             Case{"MirovanMusicBLL: Song requests not started: no room number is set.", LineLevel::Info},
             Case{"MirovanMusicBLL: Song requests stopped by an error: the disk is full.", LineLevel::Info},
             Case{"MirovanMusicBLL: Could not play 晴天 - 林远, requested by 小鱼: no file; skipped.",
                  LineLevel::Info},
             Case{"MirovanMusicBLL: Skipped by the streamer: 晴天 - 林远, requested by 小鱼.",
                  LineLevel::Info},
             Case{"MirovanMusicBLL: Command pause by host: refused, already paused.", LineLevel::Info},
             Case{"MirovanMusicBLL: Command by 阿杰 refused: pause is for the streamer and the moderators.",
                  LineLevel::Info},
             Case{"MirovanMusicBLL: Stopped by the streamer.", LineLevel::Info},
             // Not the component's: the plug-in's own lines.
             Case{"Request by nobody", LineLevel::Info},
             Case{"cxcx446.000000", LineLevel::Info},
             Case{"", LineLevel::Info},
             Case{"MirovanMusicBLL: ", LineLevel::Info},
         }) {
        EXPECT_EQ(LevelOfLine(c.line), c.level) << c.line;
    }
}

}  // namespace
