#include "obs-studio/frontend_dialog.h"

#include <obs-frontend-api.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace mirovan_obs {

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
            if (owner.isNull()) return;
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("MirovanMusic"), message,
                                        QMessageBox::Ok, owner.data());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        },
        Qt::QueuedConnection);
}

}  // namespace mirovan_obs
