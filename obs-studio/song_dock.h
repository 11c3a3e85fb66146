// The "点歌" / "Song requests" dock in OBS's main window: what plays and who
// asked, the waiting requests in order with remove and move-to-front, skip,
// pause/resume, clear (asked first), block the requester or the song, and
// the latest answers. It follows the room's state live; each button is an
// action through the module's one action entry. Qt 5 widgets, on OBS's UI
// thread only.
#pragma once

#include <QDockWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "obs-studio/control_rules.h"
#include "obs-studio/room_state.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace mirovan_obs {

class QueueModel;

class SongDock : public QDockWidget {
public:
    using Snapshot = std::shared_ptr<const RoomSnapshot>;
    // Runs an action; `done` is called with the answer on any thread.
    using Actor =
        std::function<void(controls::Verb, std::int64_t id, std::function<void(controls::Result)> done)>;
    // A visible text by its key (the module's locale).
    using Texts = std::function<QString(const char* key)>;

    SongDock(QWidget* parent, Actor act, Texts texts);
    ~SongDock() override;

    // What feeds the dock from any thread, even once the dock has gone: the
    // newest state is shown at the UI thread's next turn, the states that
    // arrive meanwhile are skipped. Made on the UI thread.
    std::function<void(const Snapshot&)> Feeder();

    // The UI thread: shows the state now.
    void Show(const Snapshot& state);

    // How long the last Show took.
    std::chrono::nanoseconds LastUpdate() const { return lastUpdate; }

private:
    struct Mailbox {
        std::mutex mutex;
        Snapshot next;
        bool posted = false;
    };

    void Run(controls::Verb verb, std::int64_t id);
    void ShowResult(controls::Result result);
    std::int64_t SelectedId() const;
    void UpdateButtons();

    Actor act;
    Texts texts;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    Snapshot shown;
    QueueModel* model = nullptr;
    QLabel* status = nullptr;
    QLabel* playing = nullptr;
    QLabel* waiting = nullptr;
    QTreeView* queue = nullptr;
    QListWidget* answers = nullptr;
    QPushButton* skip = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* clear = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* front = nullptr;
    QPushButton* blockUser = nullptr;
    QPushButton* blockSong = nullptr;
    std::chrono::nanoseconds lastUpdate{0};
};

}  // namespace mirovan_obs
