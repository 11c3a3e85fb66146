#include "obs-studio/frontend_dialog.h"

#include <obs-frontend-api.h>

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>

namespace mirovan_obs {
namespace {

// The boxes on the main window. Qt thread only: the boxes are made there
// and the frontend's events arrive there.
struct OpenBoxes {
    QList<QPointer<QMessageBox>> boxes;
    bool exiting = false;
};

OpenBoxes& Boxes()
{
    static OpenBoxes open;
    return open;
}

void CloseAll()
{
    OpenBoxes& open = Boxes();
    open.exiting = true;
    // Destroyed here and now: a deferred delete would wait for an event loop
    // that the shut-down runs only in part.
    const QList<QPointer<QMessageBox>> boxes = std::move(open.boxes);
    open.boxes.clear();
    for (const QPointer<QMessageBox>& box : boxes) delete box.data();
}

// A box goes when OBS's main window is asked to close (a quit, SIGINT),
// before the window takes its sources and docks down: OBS's own exit event
// comes only after that, and a box painted meanwhile brings Qt's painting
// down. The filter is the box's child, so it goes with the box.
class CloseWithMainWindow : public QObject {
public:
    explicit CloseWithMainWindow(QMessageBox* box) : QObject(box), box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && box != nullptr) {
            Boxes().exiting = true;
            box->hide();
            box->deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMessageBox* box;
};

void OnFrontendEvent(obs_frontend_event event, void*)
{
    if (event == OBS_FRONTEND_EVENT_EXIT) CloseAll();
}

}  // namespace

void ShowOnMainWindow(const std::string& text)
{
    // Without OBS's Qt application there is no frontend to ask.
    if (QCoreApplication::instance() == nullptr) return;
    auto* window = static_cast<QWidget*>(obs_frontend_get_main_window());
    if (window == nullptr) return;
    const QPointer<QWidget> owner(window);
    const QString message = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        window,
        [owner, message] {
            OpenBoxes& open = Boxes();
            if (owner.isNull() || open.exiting) return;
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("MirovanMusic"), message,
                                        QMessageBox::Ok, owner.data());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            open.boxes.removeAll(QPointer<QMessageBox>());
            open.boxes.append(box);
            owner->installEventFilter(new CloseWithMainWindow(box));
            box->show();
        },
        Qt::QueuedConnection);
}

void WatchFrontendExit()
{
    if (QCoreApplication::instance() == nullptr) return;
    obs_frontend_add_event_callback(OnFrontendEvent, nullptr);
}

void StopWatchingFrontendExit()
{
    if (QCoreApplication::instance() == nullptr) return;
    obs_frontend_remove_event_callback(OnFrontendEvent, nullptr);
}

}  // namespace mirovan_obs
