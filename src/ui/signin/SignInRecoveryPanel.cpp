#include "ui/signin/SignInRecoveryPanel.h"

#include "common/Clock.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/widgets/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {

using Entry = SignInRecoveryText::Entry;

SignInRecoveryPanel::SignInRecoveryPanel(CurrentLanguage &language, const Clock &clock, int expiresInSeconds,
                                         QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_clock(clock)
    , m_deadlineMs(clock.nowMs() + qint64(expiresInSeconds) * 1000) {
    setObjectName(QStringLiteral("signInRecovery"));

    m_hint = TextLabel::make("signInRecoveryHint", "muted", this);
    m_reopen = new QPushButton(this);
    m_reopen->setObjectName(QStringLiteral("signInReopen"));
    m_check = new QPushButton(this);
    m_check->setObjectName(QStringLiteral("signInCheck"));
    m_status = TextLabel::make("signInRecoveryStatus", "status", this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reopen);
    buttons->addWidget(m_check);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hint);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(m_reopen, &QPushButton::clicked, this, &SignInRecoveryPanel::reopen);
    connect(m_check, &QPushButton::clicked, this, &SignInRecoveryPanel::check);
    connect(&m_language, &CurrentLanguage::changed, this, &SignInRecoveryPanel::retranslate);
    connect(&m_tick, &QTimer::timeout, this, &SignInRecoveryPanel::updateRemaining);
    m_tick.setInterval(1000);
    m_tick.start();
    updateRemaining();
}

void SignInRecoveryPanel::updateRemaining() {
    const qint64 left = m_deadlineMs - m_clock.nowMs();
    // Rounded up, so the countdown shows 0:00 only once the code is really gone.
    m_remaining = m_state.expired || left <= 0 ? 0 : int((left + 999) / 1000);
    if (m_remaining == 0)
        m_tick.stop();
    retranslate();
}

void SignInRecoveryPanel::render(const SignInRecoveryState &state, bool cancelling) {
    m_state = state;
    m_cancelling = cancelling;
    updateRemaining();
}

bool SignInRecoveryPanel::actionsBlocked() const {
    return m_state.running != Action::None || m_cancelling || m_remaining == 0;
}

void SignInRecoveryPanel::reopen() {
    request(Action::Open);
}

void SignInRecoveryPanel::check() {
    request(Action::Check);
}

void SignInRecoveryPanel::request(Action action) {
    if (actionsBlocked() || m_clock.nowMs() >= m_deadlineMs)
        return;
    if (action == Action::Open)
        Q_EMIT reopenRequested();
    else
        Q_EMIT checkRequested();
}

void SignInRecoveryPanel::retranslate() {
    const QString &lang = m_language.code();
    m_hint->setText(SignInRecoveryText::text(lang, Entry::Hint));
    m_reopen->setText(SignInRecoveryText::text(lang, Entry::Reopen));
    m_check->setText(
        SignInRecoveryText::text(lang, m_state.running == Action::Check ? Entry::Checking : Entry::Check));
    m_reopen->setAccessibleName(m_reopen->text());
    m_check->setAccessibleName(m_check->text());
    m_reopen->setEnabled(!actionsBlocked());
    m_check->setEnabled(!actionsBlocked());
    setEnabled(!m_cancelling);

    if (m_remaining == 0)
        m_status->setText(SignInRecoveryText::text(lang, Entry::Expired));
    else if (m_state.message)
        m_status->setText(SignInRecoveryText::text(lang, *m_state.message));
    else
        m_status->setText(
            QStringLiteral("%1:%2").arg(m_remaining / 60).arg(m_remaining % 60, 2, 10, QLatin1Char('0')));
}

} // namespace quolm::ui
