#include "host/TrayController.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quolm::host {

TrayController::TrayController(const QString &tooltip, Actions actions, QObject *parent)
    : QObject(parent)
    , m_menu(new QMenu)
    , m_icon(new QSystemTrayIcon(this)) {
    QAction *open = addItem(QStringLiteral("open"), QStringLiteral("Open Quolm Raruri"));
    addItem(QStringLiteral("voice-overlay"), QStringLiteral("Caption window / 字幕浮窗"));
    addItem(QStringLiteral("voice-normal"), QStringLiteral("Return to normal mode / 返回正常模式"));
    QAction *quit = addItem(QStringLiteral("quit"), QStringLiteral("Exit Quolm Raruri"));

    connect(open, &QAction::triggered, this, [show = actions.showMainWindow] { show(); });
    connect(quit, &QAction::triggered, this, [quit = actions.quit] { quit(); });

    m_icon->setIcon(QApplication::windowIcon());
    m_icon->setToolTip(tooltip);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [show = actions.showMainWindow](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    show();
            });
    m_icon->show();
}

TrayController::~TrayController() {
    delete m_menu;
}

QAction *TrayController::addItem(const QString &id, const QString &text) {
    QAction *action = m_menu->addAction(text);
    action->setObjectName(id);
    m_actions.insert(id, action);
    return action;
}

} // namespace quolm::host
