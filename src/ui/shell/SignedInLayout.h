#pragma once

#include "ui/shell/ConnectionDisplay.h"
#include "ui/shell/ShellView.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quolm::ui {

class ConnectionBanner;
class CurrentLanguage;
class ShellHeader;
class ShellSideColumn;

// What the main window shows while signed in: the side column, and the main
// area with the header, the connection banner, the current view (scrolled
// to its top whenever the view changes) and the dock at the bottom.
class SignedInLayout final : public QWidget {
    Q_OBJECT
public:
    explicit SignedInLayout(CurrentLanguage &language, QWidget *parent = nullptr);

    // Shows `content` as the current view. The previous content is deleted
    // unless it is a kept view (see keepMounted); a kept view is only hidden.
    void showView(ShellView view, QWidget *content);
    // A view that stays in place while others are shown (the support view
    // keeps its polling); null removes it.
    void setKeptView(QWidget *content);

    void setConnection(const ConnectionDisplay &display);
    void setBadges(int messages, int support);
    void setDisplayName(const QString &name);

    ShellView view() const { return m_view; }
    QWidget *currentContent() const { return m_content; }
    QWidget *keptView() const { return m_kept; }
    QScrollArea *mainArea() const { return m_scroll; }
    QWidget *dockArea() const { return m_dock; }
    // Places the bar under every view; the area shows from then on.
    void setDock(QWidget *dock);
    ShellSideColumn *side() const { return m_side; }
    ShellHeader *header() const { return m_header; }

Q_SIGNALS:
    void viewChosen(ShellView view);

private:
    ShellView m_view = ShellView::Home;
    ShellSideColumn *m_side;
    ShellHeader *m_header;
    ConnectionBanner *m_banner;
    QScrollArea *m_scroll;
    QWidget *m_viewHost;
    QVBoxLayout *m_viewLayout;
    QWidget *m_dock;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_kept;
};

} // namespace quolm::ui
