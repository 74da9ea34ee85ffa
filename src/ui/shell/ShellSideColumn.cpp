#include "ui/shell/ShellSideColumn.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/shell/NavigationEntry.h"
#include "ui/shell/NavigationList.h"
#include "ui/shell/ShellText.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/BrandMark.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/LineIcon.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// Ctrl+1 … Ctrl+8 reach the views in navigation order.
QKeySequence shortcutFor(int index) {
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + index));
}

} // namespace

ShellSideColumn::ShellSideColumn(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_navigationLabel(new QLabel(this))
    , m_navigation(new NavigationList(this))
    , m_group(new QButtonGroup(this))
    , m_messagesBadge(new Badge)
    , m_supportBadge(new Badge)
    , m_dot(new QLabel(this))
    , m_connectionText(new QLabel(this)) {
    setObjectName(QStringLiteral("shellSide"));
    setAttribute(Qt::WA_StyledBackground);

    auto *brand = new BrandMark(this);
    brand->setObjectName(QStringLiteral("brandMark"));

    m_navigationLabel->setObjectName(QStringLiteral("navigationLabel"));
    m_navigationLabel->setProperty("role", QStringLiteral("eyebrow"));
    m_navigationLabel->setTextFormat(Qt::PlainText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(4);
    layout->addWidget(brand);
    layout->addSpacing(24);
    layout->addWidget(m_navigationLabel);
    layout->addSpacing(8);
    m_navigation->setObjectName(QStringLiteral("navigation"));
    layout->addWidget(m_navigation);

    int index = 0;
    for (const ShellView view : allShellViews) {
        auto *entry = new NavigationEntry(m_navigation);
        entry->setObjectName(QStringLiteral("nav-") + shellViewName(view));
        entry->setIcon(LineIcon::stateful(shellViewName(view), palette::textMuted, palette::accent));
        // A button's own shortcut clicks it only after a short animation;
        // the keyboard gets the view at once instead.
        auto *shortcut = new QShortcut(shortcutFor(index++), this);
        connect(shortcut, &QShortcut::activated, this, [this, view] { Q_EMIT viewChosen(view); });
        m_group->addButton(entry);
        m_entries.insert(view, entry);
        if (view == ShellView::Messages || view == ShellView::Support) {
            Badge *badge = view == ShellView::Messages ? m_messagesBadge : m_supportBadge;
            badge->setObjectName(QStringLiteral("badge-") + shellViewName(view));
            badge->setParent(entry);
            entry->setProperty("badged", true);
            auto *inner = new QHBoxLayout(entry);
            inner->setContentsMargins(0, 0, 10, 0);
            inner->addStretch();
            inner->addWidget(badge);
        }
        // Choosing an entry is its click: the mouse, Space, the arrow keys
        // of the group and the accessible press action all click, once. A
        // click on the current entry chooses it again (the orders entry
        // clears the selected order every time), while checking an entry from
        // code, when the view changes elsewhere, is no choice at all.
        connect(entry, &QToolButton::clicked, this, [this, view] { Q_EMIT viewChosen(view); });
        m_navigation->addEntry(entry);
    }
    layout->addStretch();

    m_dot->setObjectName(QStringLiteral("connectionDot"));
    m_dot->setProperty("role", QStringLiteral("connectionDot"));
    m_dot->setFixedSize(8, 8);
    m_dot->setTextFormat(Qt::PlainText);
    m_connectionText->setObjectName(QStringLiteral("connectionIndicator"));
    m_connectionText->setProperty("role", QStringLiteral("muted"));
    m_connectionText->setTextFormat(Qt::PlainText);
    auto *connection = new QHBoxLayout;
    connection->setSpacing(8);
    connection->addWidget(m_dot);
    connection->addWidget(m_connectionText, 1);
    layout->addLayout(connection);

    connect(&m_language, &CurrentLanguage::changed, this, &ShellSideColumn::retranslate);
    m_connection = ConnectionDisplay::from(false, QStringLiteral("disconnected"));
    retranslate();
}

void ShellSideColumn::setCurrentView(ShellView view) {
    // The entry of the current view is the checked one; the theme marks it.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        it.value()->setChecked(it.key() == view);
}

void ShellSideColumn::setBadges(int messages, int support) {
    m_messagesBadge->setCount(messages);
    m_supportBadge->setCount(support);
}

void ShellSideColumn::setConnection(const ConnectionDisplay &display) {
    m_connection = display;
    Theme::setStyleProperty(m_dot, "state", display.dotOn ? QStringLiteral("on") : QStringLiteral("off"));
    m_connectionText->setText(m_language.translate(display.sideKey));
    m_connectionText->setAccessibleName(m_connectionText->text());
}

void ShellSideColumn::retranslate() {
    m_navigationLabel->setText(ShellText::phrase(m_language, QStringLiteral("PLAYER SERVICES")));
    m_navigation->setAccessibleName(m_navigationLabel->text());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const QString label = ShellText::navigationLabel(m_language, it.key());
        it.value()->setText(ButtonText::literal(label));
        it.value()->setAccessibleName(label);
    }
    setConnection(m_connection);
}

} // namespace quolm::ui
