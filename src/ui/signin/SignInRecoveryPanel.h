#pragma once

#include "ui/signin/SignInRecoveryState.h"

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
// Which action runs and what it answered come from the controller's view; the
// panel only asks for actions and counts down.
class SignInRecoveryPanel final : public QWidget {
    Q_OBJECT
public:
    using Action = SignInRecoveryState::Action;

    SignInRecoveryPanel(CurrentLanguage &language, const Clock &clock, int expiresInSeconds,
                        QWidget *parent = nullptr);

    int remainingSeconds() const { return m_remaining; }
    Action runningAction() const { return m_state.running; }
    void setTickInterval(int ms) { m_tick.setInterval(ms); }

    void render(const SignInRecoveryState &state, bool cancelling);
    // What a click on the two buttons does: ask for the action unless one
    // runs, the way back runs or the code is gone.
    void reopen();
    void check();
    // Recomputes the remaining time from the clock; the timer calls it every
    // second.
    void updateRemaining();

Q_SIGNALS:
    void reopenRequested();
    void checkRequested();

private:
    bool actionsBlocked() const;
    void request(Action action);
    void retranslate();

    CurrentLanguage &m_language;
    const Clock &m_clock;
    qint64 m_deadlineMs;
    int m_remaining = 0;
    SignInRecoveryState m_state;
    bool m_cancelling = false;
    QTimer m_tick;

    QLabel *m_hint;
    QPushButton *m_reopen;
    QPushButton *m_check;
    QLabel *m_status;
};

} // namespace quolm::ui
