// How long the song-request dock takes to show a new room state with many
// waiting requests, on the UI thread: the model's reset, the labels, the
// answers, the selection kept, and (separately) the repaint that follows.
// Measured against one frame of OBS's UI thread (16.7 ms at 60 Hz).
//
//     mirovan-dock-bench [REQUESTS] [ROUNDS]      (QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obs-studio/song_dock.h"

namespace {

using mirovan_obs::RoomRequest;
using mirovan_obs::RoomSnapshot;

std::shared_ptr<const RoomSnapshot> State(int requests, int round)
{
    auto s = std::make_shared<RoomSnapshot>();
    s->known = s->running = true;
    s->playing = RoomRequest{1, "晴天", "林远", "小鱼", false};
    s->waiting = requests;
    // Each round the order turns by one: every row moves, as after a
    // request is taken out at the front.
    for (int i = 0; i < requests; ++i) {
        const int n = 2 + (i + round) % requests;
        s->queue.push_back(RoomRequest{n, "第 " + std::to_string(n) + " 首点歌《夜航》", "Artist",
                                       "观众" + std::to_string(n % 97), n % 3 == 0});
    }
    for (int i = 0; i < 8; ++i)
        s->answers.push_back(
            {"accepted", "阿杰", "√ 阿杰 点歌《夜航》，排第 " + std::to_string(round + i) + " 位"});
    return s;
}

// The dock's texts from the English locale file, as OBS would give them.
std::map<std::string, QString> Texts()
{
    std::map<std::string, QString> texts;
    std::ifstream file(MIROVAN_OBS_LOCALE_DIR "/en-US.ini");
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || line.size() < equals + 3) continue;
        texts[line.substr(0, equals)] =
            QString::fromStdString(line.substr(equals + 2, line.size() - equals - 3));
    }
    return texts;
}

double Ms(std::chrono::nanoseconds d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %6.2f ms   p95 %6.2f ms   max %6.2f ms\n", what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
}

}  // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    QApplication app(argc, argv);
    const std::map<std::string, QString> texts = Texts();
    mirovan_obs::SongDock dock(nullptr, nullptr, [&texts](const char* key) {
        const auto found = texts.find(key);
        return found == texts.end() ? QString::fromUtf8(key) : found->second;
    });
    dock.resize(440, 700);
    dock.show();
    std::vector<std::shared_ptr<const RoomSnapshot>> states;
    for (int r = 0; r < rounds; ++r) states.push_back(State(requests, r));
    dock.Show(states[0]);
    // A request picked, as when the streamer is about to press a button.
    auto* view = dock.findChild<QTreeView*>(QStringLiteral("queueView"));
    view->setCurrentIndex(view->model()->index(requests / 2, 0));
    app.processEvents();

    std::vector<double> show, paint;
    for (int r = 0; r < rounds; ++r) {
        dock.Show(states[r]);
        show.push_back(Ms(dock.LastUpdate()));
        const auto start = std::chrono::steady_clock::now();
        dock.repaint();
        view->viewport()->repaint();
        paint.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::printf("%d waiting requests, %d new states\n", requests, rounds);
    Report("update (Show)", show);
    Report("repaint after it", paint);
    std::vector<double> total(show.size());
    for (std::size_t i = 0; i < show.size(); ++i) total[i] = show[i] + paint[i];
    Report("update + repaint", total);
    std::printf("one frame of OBS's UI thread at 60 Hz: 16.67 ms\n");

    // The host thread's share: the component's JSON text read into a state.
    obs_data_t* data = obs_data_create();
    states[0]->Write(data);
    const std::string json = obs_data_get_json(data);
    obs_data_release(data);
    std::vector<double> parse;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const auto parsed = mirovan_obs::ParseRoomState(json, nullptr);
        parse.push_back(Ms(std::chrono::steady_clock::now() - start));
        if (!parsed || parsed->queue.size() != states[0]->queue.size()) return 1;
    }
    std::printf("state text of %zu bytes:\n", json.size());
    Report("read (host thread)", parse);
    return 0;
}
