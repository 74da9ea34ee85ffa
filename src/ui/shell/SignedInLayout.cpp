#include "ui/shell/SignedInLayout.h"

#include "ui/shell/ConnectionBanner.h"
#include "ui/shell/ShellHeader.h"
#include "ui/shell/ShellSideColumn.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quolm::ui {

SignedInLayout::SignedInLayout(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_side(new ShellSideColumn(language, this))
    , m_header(new ShellHeader(language, this))
    , m_banner(new ConnectionBanner(language, this))
    , m_scroll(new QScrollArea(this))
    , m_viewHost(new QWidget)
    , m_viewLayout(new QVBoxLayout(m_viewHost))
    , m_dock(new QWidget(this)) {
    setObjectName(QStringLiteral("clientShell"));
    setAttribute(Qt::WA_StyledBackground);
    m_scroll->setObjectName(QStringLiteral("mainArea"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_viewHost->setObjectName(QStringLiteral("viewHost"));
    m_viewLayout->setContentsMargins(24, 8, 24, 24);
    m_viewLayout->setSpacing(0);
    m_viewLayout->addStretch();
    m_scroll->setWidget(m_viewHost);
    m_dock->setObjectName(QStringLiteral("dockArea"));
    // Until a dock moves in, the area takes no room.
    m_dock->hide();
    auto *dockLayout = new QVBoxLayout(m_dock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    dockLayout->setSpacing(0);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_header);
    main->addWidget(m_banner);
    main->addWidget(m_scroll, 1);
    main->addWidget(m_dock);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_side);
    layout->addLayout(main, 1);

    connect(m_side, &ShellSideColumn::viewChosen, this, &SignedInLayout::viewChosen);
    connect(m_header, &ShellHeader::viewChosen, this, &SignedInLayout::viewChosen);
    showView(ShellView::Home, nullptr);
}

void SignedInLayout::showView(ShellView view, QWidget *content) {
    m_view = view;
    // The view's name on the root, as tests and assistive tools read it; no
    // style rule selects on it.
    setProperty("view", shellViewName(view));
    m_side->setCurrentView(view);
    m_header->setView(view);
    if (m_content && m_content != m_kept && m_content != content)
        delete m_content.data();
    if (m_kept)
        m_kept->setVisible(m_kept == content);
    m_content = content;
    if (content && content != m_kept) {
        m_viewLayout->insertWidget(m_viewLayout->count() - 1, content);
        content->show();
    }
    m_scroll->verticalScrollBar()->setValue(0);
}

void SignedInLayout::setKeptView(QWidget *content) {
    if (m_kept == content)
        return;
    if (m_kept)
        delete m_kept.data();
    m_kept = content;
    if (content) {
        m_viewLayout->insertWidget(m_viewLayout->count() - 1, content);
        content->setVisible(m_content == content);
    }
}

void SignedInLayout::setConnection(const ConnectionDisplay &display) {
    m_side->setConnection(display);
    m_header->setConnection(display);
    m_banner->setConnection(display);
}

void SignedInLayout::setBadges(int messages, int support) {
    m_side->setBadges(messages, support);
    m_header->setMessagesBadge(messages);
}

void SignedInLayout::setDisplayName(const QString &name) {
    m_header->setDisplayName(name);
}

void SignedInLayout::setDock(QWidget *dock) {
    m_dock->layout()->addWidget(dock);
    m_dock->show();
}

} // namespace quolm::ui
