#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quolm::host {

// The notification-area icon and its four-item menu. A left click shows the
// main window; the items run their actions by id.
class TrayController final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showMainWindow;
        std::function<void()> quit;
    };

    TrayController(const QString &tooltip, Actions actions, QObject *parent = nullptr);
    ~TrayController() override;

    // "open", "voice-overlay", "voice-normal" or "quit"; null for any other id.
    QAction *action(const QString &id) const { return m_actions.value(id); }
    QSystemTrayIcon &icon() const { return *m_icon; }
    QMenu &menu() const { return *m_menu; }

private:
    QAction *addItem(const QString &id, const QString &text);

    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
    QHash<QString, QAction *> m_actions;
};

} // namespace quolm::host
