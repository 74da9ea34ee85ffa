#pragma once

#include "ui/signin/SignInRecoveryText.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CurrentLanguage;

// Lets a person who closed the browser reopen the verification page or ask
// whether the website approved yet, and counts down to the code's expiry.
// One panel lives for one device code, so its deadline is fixed at creation.
class SignInRecoveryPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Action { None, Open, Check };

    SignInRecoveryPanel(CurrentLanguage &language, const Clock &clock, int expiresInSeconds,
                        QWidget *parent = nullptr);

    int remainingSeconds() const { return m_remaining; }
    Action runningAction() const { return m_running; }
    void setTickInterval(int ms) { m_tick.setInterval(ms); }

    void reopen();
    void check();
    // Outcome of the running action; `checkStatus` is the check flow's answer.
    void actionSucceeded(const QString &checkStatus = {});
    void actionFailed(const QString &message);
    void setCancelling(bool cancelling);
    // Recomputes the remaining time from the clock; the timer calls it every
    // second.
    void updateRemaining();

Q_SIGNALS:
    void reopenRequested();
    void checkRequested();

private:
    bool actionsBlocked() const;
    void start(Action action);
    void render();

    CurrentLanguage &m_language;
    const Clock &m_clock;
    qint64 m_deadlineMs;
    int m_remaining = 0;
    bool m_expired = false;
    Action m_running = Action::None;
    bool m_cancelling = false;
    std::optional<SignInRecoveryText::Entry> m_message;
    QTimer m_tick;

    QLabel *m_hint;
    QPushButton *m_reopen;
    QPushButton *m_check;
    QLabel *m_status;
};

} // namespace quolm::ui
