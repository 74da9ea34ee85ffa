#include "ui/shell/ShellHeader.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageSelector.h"
#include "ui/shell/ShellText.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/LineIcon.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quolm::ui {

ShellHeader::ShellHeader(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_eyebrow(TextLabel::make("headerClient", "eyebrow", this))
    , m_title(TextLabel::make("headerTitle", "title", this))
    , m_languageBox(new LanguageSelector(language, this))
    , m_chip(TextLabel::make("connectionChip", "chip", this))
    , m_bell(new QToolButton(this))
    , m_bellBadge(new Badge(m_bell))
    , m_profile(new QToolButton(this)) {
    setObjectName(QStringLiteral("shellHeader"));
    setAttribute(Qt::WA_StyledBackground);
    for (QLabel *label : {m_eyebrow, m_title, m_chip})
        label->setWordWrap(false);
    m_languageBox->setObjectName(QStringLiteral("headerLanguage"));

    m_bell->setObjectName(QStringLiteral("headerBell"));
    m_bell->setProperty("role", QStringLiteral("iconButton"));
    m_bell->setIcon(LineIcon::icon(QStringLiteral("bell"), palette::text));
    m_bell->setIconSize(QSize(20, 20));
    m_bellBadge->setObjectName(QStringLiteral("badge-bell"));
    auto *bellLayout = new QHBoxLayout(m_bell);
    bellLayout->setContentsMargins(0, 0, 0, 0);
    bellLayout->addStretch();
    bellLayout->addWidget(m_bellBadge, 0, Qt::AlignTop);
    connect(m_bell, &QToolButton::clicked, this, [this] { Q_EMIT viewChosen(ShellView::Messages); });

    m_profile->setObjectName(QStringLiteral("headerProfile"));
    m_profile->setProperty("role", QStringLiteral("avatar"));
    connect(m_profile, &QToolButton::clicked, this, [this] { Q_EMIT viewChosen(ShellView::Profile); });

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_eyebrow);
    titles->addWidget(m_title);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    layout->addLayout(titles, 1);
    layout->addWidget(m_languageBox);
    layout->addWidget(m_chip);
    layout->addWidget(m_bell);
    layout->addWidget(m_profile);

    connect(&m_language, &CurrentLanguage::changed, this, &ShellHeader::retranslate);
    m_connection = ConnectionDisplay::from(false, QStringLiteral("disconnected"));
    retranslate();
}

void ShellHeader::setView(ShellView view) {
    m_view = view;
    m_title->setText(ShellText::title(m_language, view));
}

void ShellHeader::setConnection(const ConnectionDisplay &display) {
    m_connection = display;
    Theme::setStyleProperty(m_chip, "state", display.chipState);
    m_chip->setText(m_language.translate(display.chipKey));
    m_chip->setAccessibleName(m_chip->text());
}

void ShellHeader::setMessagesBadge(int count) {
    m_bellBadge->setCount(count);
}

void ShellHeader::setDisplayName(const QString &name) {
    m_displayName = name;
    const QString source = name.isEmpty() ? QStringLiteral("Quolm") : name;
    // The first character as a person reads it, so a surrogate pair stays whole.
    const qsizetype length = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    m_profile->setText(ButtonText::literal(source.left(length).toUpper()));
}

void ShellHeader::retranslate() {
    m_eyebrow->setText(m_language.translate(QStringLiteral("header.client")));
    setView(m_view);
    m_languageBox->setAccessibleName(ShellText::phrase(m_language, QStringLiteral("Interface language")));
    m_languageBox->setToolTip(m_languageBox->accessibleName());
    m_bell->setAccessibleName(m_language.translate(QStringLiteral("header.notifications")));
    m_bell->setToolTip(m_bell->accessibleName());
    const QString account = m_language.translate(QStringLiteral("account.title"));
    m_profile->setAccessibleName(account);
    m_profile->setToolTip(account);
    setDisplayName(m_displayName);
    setConnection(m_connection);
}

} // namespace quolm::ui
