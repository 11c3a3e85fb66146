// A test-only OBS module that works the song-request dock as a user does,
// from inside OBS's process with Qt's test API: obs-websocket vendor
// "mirovan-dock-driver" requests show the dock, pick a request in its list,
// press its buttons (real mouse events on the widgets) and read what it
// shows. It knows the dock only by its widgets' object names.
#include <obs-frontend-api.h>
#include <obs-module.h>
#include <obs.hpp>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

OBS_DECLARE_MODULE()

namespace {

QDockWidget* Dock()
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String("mirovanMusicDock")) return qobject_cast<QDockWidget*>(w);
    }
    return nullptr;
}

template <typename T>
T* Child(const char* name)
{
    QDockWidget* dock = Dock();
    return dock == nullptr ? nullptr : dock->findChild<T*>(QLatin1String(name));
}

// Runs `body` on the UI thread and waits for it.
void OnUi(const std::function<void()>& body)
{
    QMetaObject::invokeMethod(qApp, body, Qt::BlockingQueuedConnection);
}

void SetText(obs_data_t* out, const char* key, const QString& text)
{
    obs_data_set_string(out, key, text.toUtf8().constData());
}

void Show(obs_data_t*, obs_data_t* response, void*)
{
    OnUi([response] {
        QDockWidget* dock = Dock();
        obs_data_set_bool(response, "found", dock != nullptr);
        if (dock == nullptr) return;
        // Docked on the right of the main window, as a user drags it there.
        auto* window = qobject_cast<QMainWindow*>(dock->parentWidget());
        if (window != nullptr) window->addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->setFloating(false);
        dock->show();
        dock->raise();
        if (window != nullptr) window->resizeDocks({dock}, {440}, Qt::Horizontal);
    });
}

void Read(obs_data_t*, obs_data_t* response, void*)
{
    OnUi([response] {
        obs_data_set_bool(response, "found", Dock() != nullptr);
        for (const char* name : {"statusLabel", "playingLabel", "waitingLabel"}) {
            if (auto* label = Child<QLabel>(name)) SetText(response, name, label->text());
        }
        for (const char* name : {"skipButton", "pauseButton", "clearButton", "removeButton", "frontButton",
                                 "blockUserButton", "blockSongButton"}) {
            if (auto* button = Child<QPushButton>(name)) {
                OBSDataAutoRelease b(obs_data_create());
                SetText(b, "text", button->text());
                obs_data_set_bool(b, "enabled", button->isEnabled());
                obs_data_set_obj(response, name, b);
            }
        }
        OBSDataArrayAutoRelease rows(obs_data_array_create());
        if (auto* view = Child<QTreeView>("queueView")) {
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                OBSDataAutoRelease r(obs_data_create());
                SetText(r, "title", model->index(row, 1).data().toString());
                SetText(r, "user", model->index(row, 2).data().toString());
                obs_data_array_push_back(rows, r);
            }
        }
        obs_data_set_array(response, "rows", rows);
        OBSDataArrayAutoRelease answers(obs_data_array_create());
        if (auto* list = Child<QListWidget>("answersList")) {
            for (int i = 0; i < list->count(); ++i) {
                OBSDataAutoRelease a(obs_data_create());
                SetText(a, "text", list->item(i)->text());
                obs_data_array_push_back(answers, a);
            }
        }
        obs_data_set_array(response, "answers", answers);
    });
}

// Clicks the row whose title is the request's "title".
void Select(obs_data_t* request, obs_data_t* response, void*)
{
    const QString title = QString::fromUtf8(obs_data_get_string(request, "title"));
    OnUi([response, title] {
        auto* view = Child<QTreeView>("queueView");
        bool selected = false;
        if (view != nullptr) {
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount() && !selected; ++row) {
                const QModelIndex index = model->index(row, 1);
                if (index.data().toString() != title) continue;
                view->scrollTo(index);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  view->visualRect(index).center());
                selected = view->selectionModel()->isRowSelected(row, QModelIndex());
            }
        }
        obs_data_set_bool(response, "selected", selected);
    });
}

// Clicks the button named "button". When the click asks a question (a
// message box), "answer" ("yes" or "no") is pressed in it once it shows.
void Click(obs_data_t* request, obs_data_t* response, void*)
{
    const std::string name = obs_data_get_string(request, "button");
    const std::string answer = obs_data_get_string(request, "answer");
    OnUi([response, name, answer] {
        auto* button = Child<QPushButton>(name.c_str());
        obs_data_set_bool(response, "found", button != nullptr);
        if (button == nullptr) return;
        obs_data_set_bool(response, "enabled", button->isEnabled());
        auto asked = std::make_shared<bool>(false);
        if (!answer.empty()) {
            auto* timer = new QTimer(button);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, asked] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                *asked = true;
                QAbstractButton* pressed = box->button(answer == "yes" ? QMessageBox::Yes : QMessageBox::No);
                if (pressed != nullptr) QTest::mouseClick(pressed, Qt::LeftButton);
                timer->deleteLater();
            });
            timer->start(50);
        }
        QTest::mouseClick(button, Qt::LeftButton);
        obs_data_set_bool(response, "asked", *asked);
    });
}

// For "seconds" seconds, how responsive OBS's UI thread is while the dock
// follows the room: a 1 ms timer on the UI thread notes the longest gap
// between its ticks, how many gaps were longer than a 60 Hz frame, and the
// longest update the dock reported (its "updateMilliseconds").
void Watch(obs_data_t* request, obs_data_t* response, void*)
{
    const double seconds = std::max(0.5, std::min(60.0, obs_data_get_double(request, "seconds")));
    struct Watching {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        int ticks = 0;
        int overFrame = 0;
        double longestUpdate = 0;
        QTimer* timer = nullptr;
    };
    auto w = std::make_shared<Watching>();
    OnUi([w] {
        w->timer = new QTimer(qApp);
        w->timer->setTimerType(Qt::PreciseTimer);
        w->clock.start();
        QObject::connect(w->timer, &QTimer::timeout, w->timer, [w] {
            const qint64 now = w->clock.nsecsElapsed();
            const qint64 gap = now - w->last;
            w->last = now;
            ++w->ticks;
            w->longest = std::max(w->longest, gap);
            if (gap > 16'667'000) ++w->overFrame;
            if (QDockWidget* dock = Dock()) {
                w->longestUpdate = std::max(w->longestUpdate, dock->property("updateMilliseconds").toDouble());
            }
        });
        w->timer->start(1);
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    OnUi([w, response] {
        w->timer->stop();
        delete w->timer;
        obs_data_set_int(response, "ticks", w->ticks);
        obs_data_set_double(response, "longestGapMs", static_cast<double>(w->longest) / 1e6);
        obs_data_set_int(response, "gapsOverFrame", w->overFrame);
        obs_data_set_double(response, "longestDockUpdateMs", w->longestUpdate);
    });
}

struct Callback {
    void (*callback)(obs_data_t*, obs_data_t*, void*);
    void* data;
};

}  // namespace

bool obs_module_load(void)
{
    return true;
}

void obs_module_post_load(void)
{
    calldata_t cd = {};
    proc_handler_call(obs_get_proc_handler(), "obs_websocket_api_get_ph", &cd);
    auto* ph = static_cast<proc_handler_t*>(calldata_ptr(&cd, "ph"));
    calldata_free(&cd);
    if (ph == nullptr) return;
    calldata_t reg = {};
    calldata_set_string(&reg, "name", "mirovan-dock-driver");
    proc_handler_call(ph, "vendor_register", &reg);
    void* vendor = calldata_ptr(&reg, "vendor");
    calldata_free(&reg);
    if (vendor == nullptr) return;
    const std::pair<const char*, void (*)(obs_data_t*, obs_data_t*, void*)> requests[] = {
        {"Show", Show}, {"Read", Read}, {"Select", Select}, {"Click", Click}, {"Watch", Watch}};
    for (const auto& [type, fn] : requests) {
        Callback cb{fn, nullptr};
        calldata_t r = {};
        calldata_set_ptr(&r, "vendor", vendor);
        calldata_set_string(&r, "type", type);
        calldata_set_ptr(&r, "callback", &cb);
        proc_handler_call(ph, "vendor_request_register", &r);
        calldata_free(&r);
    }
}
