#include "ui/shell/ConnectionBanner.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

namespace quolm::ui {

ConnectionBanner::ConnectionBanner(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_title(TextLabel::make("connectionBannerTitle", "bannerTitle", this))
    , m_hint(TextLabel::make("connectionBannerHint", nullptr, this)) {
    setObjectName(QStringLiteral("connectionBanner"));
    setAttribute(Qt::WA_StyledBackground);
    m_title->setWordWrap(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 10, 24, 10);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_hint, 1);
    connect(&m_language, &CurrentLanguage::changed, this, [this] { setConnection(m_display); });
    hide();
}

void ConnectionBanner::setConnection(const ConnectionDisplay &display) {
    const bool changed = display.bannerState != m_display.bannerState;
    m_display = display;
    // The labels' colours follow the banner's state.
    Theme::setStyleProperty(this, "state", display.bannerState);
    if (display.bannerState.isEmpty()) {
        hide();
        return;
    }
    m_title->setText(m_language.translate(display.bannerTitleKey));
    m_hint->setText(m_language.translate(display.bannerHintKey));
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_hint->text());
    show();
    if (changed) {
        // A polite announcement for screen readers: the state changed.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace quolm::ui
