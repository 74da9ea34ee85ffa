#pragma once

#include "ui/shell/ConnectionDisplay.h"
#include "ui/shell/ShellView.h"

#include <QHash>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;

namespace quolm::ui {

class Badge;
class CurrentLanguage;
class NavigationList;

// The signed-in layout's side column: the brand block, "PLAYER SERVICES",
// one navigation entry per view (with unread badges on messages and
// support) and the connection indicator at the bottom.
class ShellSideColumn final : public QWidget {
    Q_OBJECT
public:
    explicit ShellSideColumn(CurrentLanguage &language, QWidget *parent = nullptr);

    void setCurrentView(ShellView view);
    void setBadges(int messages, int support);
    void setConnection(const ConnectionDisplay &display);

    QToolButton *entry(ShellView view) const { return m_entries.value(view); }

Q_SIGNALS:
    void viewChosen(ShellView view);

private:
    void retranslate();

    CurrentLanguage &m_language;
    QLabel *m_navigationLabel;
    NavigationList *m_navigation;
    QButtonGroup *m_group;
    QHash<ShellView, QToolButton *> m_entries;
    Badge *m_messagesBadge;
    Badge *m_supportBadge;
    QLabel *m_dot;
    QLabel *m_connectionText;
    ConnectionDisplay m_connection;
};

} // namespace quolm::ui
