#include "obs-studio/song_dock.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <unordered_map>
#include <utility>
#include <vector>

namespace mirovan_obs {

// The waiting requests as rows: place, title, who, paid. Reset whole on each
// state; the view asks only for the rows it shows.
class QueueModel : public QAbstractTableModel {
public:
    explicit QueueModel(SongDock::Texts texts, QObject* parent)
        : QAbstractTableModel(parent), texts(std::move(texts))
    {
    }

    void Set(const std::vector<RoomRequest>* next)
    {
        beginResetModel();
        rows = next;
        rowOf.clear();
        if (rows != nullptr) {
            rowOf.reserve(rows->size());
            for (std::size_t i = 0; i < rows->size(); ++i) rowOf.emplace((*rows)[i].id, static_cast<int>(i));
        }
        endResetModel();
    }

    // The row of the request with that id; -1 when it is not listed.
    int RowOf(std::int64_t id) const
    {
        const auto found = rowOf.find(id);
        return found == rowOf.end() ? -1 : found->second;
    }

    std::int64_t IdAt(int row) const
    {
        return rows != nullptr && row >= 0 && row < static_cast<int>(rows->size()) ? (*rows)[row].id : 0;
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || rows == nullptr ? 0 : static_cast<int>(rows->size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || rows == nullptr || index.row() >= static_cast<int>(rows->size())) {
            return {};
        }
        const RoomRequest& r = (*rows)[index.row()];
        switch (index.column()) {
            case 0:
                return index.row() + 1;
            case 1:
                return QString::fromStdString(r.title);
            case 2:
                return QString::fromStdString(r.user);
            default:
                return r.paid ? texts("MirovanMusic.Dock.Paid") : texts("MirovanMusic.Dock.Free");
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const keys[] = {"MirovanMusic.Dock.Place", "MirovanMusic.Dock.Song",
                                           "MirovanMusic.Dock.Requester", "MirovanMusic.Dock.Paying"};
        return section >= 0 && section < 4 ? texts(keys[section]) : QVariant();
    }

private:
    SongDock::Texts texts;
    const std::vector<RoomRequest>* rows = nullptr;  // the shown state's
    std::unordered_map<std::int64_t, int> rowOf;
};

namespace {

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

SongDock::SongDock(QWidget* parent, Actor act, Texts texts)
    : QDockWidget(parent), act(std::move(act)), texts(std::move(texts))
{
    setObjectName(QStringLiteral("mirovanMusicDock"));
    setWindowTitle(this->texts("MirovanMusic.Dock.Title"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);

    status = new QLabel(content);
    status->setObjectName(QStringLiteral("statusLabel"));
    status->setWordWrap(true);
    playing = new QLabel(content);
    playing->setObjectName(QStringLiteral("playingLabel"));
    playing->setWordWrap(true);
    // Titles and names come from the chat: shown as they are, never as markup.
    playing->setTextFormat(Qt::PlainText);
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    layout->addWidget(playing);

    auto* roomRow = new QHBoxLayout;
    skip = Button("skipButton", this->texts("MirovanMusic.Dock.Skip"), content);
    pause = Button("pauseButton", this->texts("MirovanMusic.Dock.Pause"), content);
    clear = Button("clearButton", this->texts("MirovanMusic.Dock.Clear"), content);
    roomRow->addWidget(skip);
    roomRow->addWidget(pause);
    roomRow->addWidget(clear);
    layout->addLayout(roomRow);

    waiting = new QLabel(content);
    waiting->setObjectName(QStringLiteral("waitingLabel"));
    layout->addWidget(waiting);
    model = new QueueModel(this->texts, this);
    queue = new QTreeView(content);
    queue->setObjectName(QStringLiteral("queueView"));
    queue->setModel(model);
    queue->setRootIsDecorated(false);
    queue->setUniformRowHeights(true);
    queue->setSelectionMode(QAbstractItemView::SingleSelection);
    queue->setSelectionBehavior(QAbstractItemView::SelectRows);
    queue->header()->setStretchLastSection(false);
    queue->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    queue->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    queue->setColumnWidth(0, 44);
    queue->setMinimumHeight(180);
    layout->addWidget(queue, 1);

    auto* requestRow = new QHBoxLayout;
    remove = Button("removeButton", this->texts("MirovanMusic.Dock.Remove"), content);
    front = Button("frontButton", this->texts("MirovanMusic.Dock.Front"), content);
    blockUser = Button("blockUserButton", this->texts("MirovanMusic.Dock.BlockUser"), content);
    blockSong = Button("blockSongButton", this->texts("MirovanMusic.Dock.BlockSong"), content);
    for (QPushButton* b : {remove, front, blockUser, blockSong}) requestRow->addWidget(b);
    layout->addLayout(requestRow);

    auto* answersTitle = new QLabel(this->texts("MirovanMusic.Dock.Answers"), content);
    layout->addWidget(answersTitle);
    answers = new QListWidget(content);
    answers->setObjectName(QStringLiteral("answersList"));
    answers->setMaximumHeight(120);
    layout->addWidget(answers);
    content->setMinimumWidth(360);
    setWidget(content);

    connect(skip, &QPushButton::clicked, this, [this] { Run(controls::Verb::Skip, 0); });
    connect(pause, &QPushButton::clicked, this,
            [this] { Run(shown && shown->paused ? controls::Verb::Resume : controls::Verb::Pause, 0); });
    connect(clear, &QPushButton::clicked, this, [this] {
        const auto asked = QMessageBox::question(this, this->texts("MirovanMusic.Dock.Title"),
                                                 this->texts("MirovanMusic.Dock.ClearAsk"),
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (asked == QMessageBox::Yes) Run(controls::Verb::Clear, 0);
    });
    connect(remove, &QPushButton::clicked, this, [this] { Run(controls::Verb::Remove, SelectedId()); });
    connect(front, &QPushButton::clicked, this, [this] { Run(controls::Verb::Front, SelectedId()); });
    connect(blockUser, &QPushButton::clicked, this, [this] { Run(controls::Verb::BlockUser, SelectedId()); });
    connect(blockSong, &QPushButton::clicked, this, [this] { Run(controls::Verb::BlockSong, SelectedId()); });
    connect(queue->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });

    Show(std::make_shared<const RoomSnapshot>());
}

SongDock::~SongDock()
{
    // The rows belong to the shown state: the model lets them go first.
    model->Set(nullptr);
}

std::function<void(const SongDock::Snapshot&)> SongDock::Feeder()
{
    return [box = mailbox, dock = QPointer<SongDock>(this)](const Snapshot& state) {
        std::lock_guard lock(box->mutex);
        box->next = state;
        if (box->posted) return;
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        box->posted = true;
        QMetaObject::invokeMethod(
            app,
            [box, dock] {
                Snapshot next;
                {
                    std::lock_guard lock(box->mutex);
                    next = std::move(box->next);
                    box->posted = false;
                }
                if (!dock.isNull() && next) dock->Show(next);
            },
            Qt::QueuedConnection);
    };
}

void SongDock::Show(const Snapshot& state)
{
    QElapsedTimer timer;
    timer.start();
    const std::int64_t selected = SelectedId();
    const Snapshot previous = shown;
    shown = state;
    model->Set(&shown->queue);
    if (const int row = model->RowOf(selected); row >= 0) {
        queue->selectionModel()->select(model->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    if (!shown->known) {
        status->setText(texts("MirovanMusic.Dock.NoState"));
    } else if (!shown->running) {
        status->setText(texts("MirovanMusic.Dock.NotRunning"));
    } else if (shown->paused) {
        status->setText(texts("MirovanMusic.Dock.Paused"));
    } else {
        status->setText(texts("MirovanMusic.Dock.Taking"));
    }
    if (shown->playing) {
        const RoomRequest& p = *shown->playing;
        const QString who =
            shown->playingFromFreeList ? texts("MirovanMusic.Dock.FreeList") : QString::fromStdString(p.user);
        playing->setText(texts("MirovanMusic.Dock.Playing").arg(QString::fromStdString(p.title), who));
    } else {
        playing->setText(texts("MirovanMusic.Dock.NothingPlaying"));
    }
    waiting->setText(texts("MirovanMusic.Dock.Waiting").arg(shown->waiting));
    pause->setText(shown->paused ? texts("MirovanMusic.Dock.Resume") : texts("MirovanMusic.Dock.Pause"));

    if (!previous || previous->answers.size() != shown->answers.size() ||
        !std::equal(
            previous->answers.begin(), previous->answers.end(), shown->answers.begin(),
            [](const RoomAnswer& a, const RoomAnswer& b) { return a.text == b.text && a.user == b.user; })) {
        answers->clear();
        // The newest on top.
        for (auto a = shown->answers.rbegin(); a != shown->answers.rend(); ++a) {
            answers->addItem(QString::fromStdString(a->text));
        }
    }
    UpdateButtons();
    lastUpdate = std::chrono::nanoseconds(timer.nsecsElapsed());
    // For whoever measures the dock in OBS (the benchmark reads it).
    setProperty("updateMilliseconds", static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

std::int64_t SongDock::SelectedId() const
{
    const QModelIndexList rows = queue->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : model->IdAt(rows.first().row());
}

void SongDock::UpdateButtons()
{
    const bool live = shown && shown->known && shown->running;
    const bool chosen = live && SelectedId() != 0;
    skip->setEnabled(live && shown->playing.has_value());
    pause->setEnabled(live);
    clear->setEnabled(live && shown->waiting > 0);
    for (QPushButton* b : {remove, front, blockUser, blockSong}) b->setEnabled(chosen);
}

void SongDock::Run(controls::Verb verb, std::int64_t id)
{
    if (!act) return;
    act(verb, id, [dock = QPointer<SongDock>(this)](controls::Result result) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || result == controls::Result::Done) return;
        QMetaObject::invokeMethod(
            app,
            [dock, result] {
                if (!dock.isNull()) dock->ShowResult(result);
            },
            Qt::QueuedConnection);
    });
}

void SongDock::ShowResult(controls::Result result)
{
    const QString key =
        QStringLiteral("MirovanMusic.Dock.Error.") + QString::fromLatin1(controls::ResultName(result));
    status->setText(texts(key.toUtf8().constData()));
}

}  // namespace mirovan_obs
