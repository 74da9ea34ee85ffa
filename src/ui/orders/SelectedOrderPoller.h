#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::ui {

class OrderStore;

// Keeps the selected order fresh while someone looks at it: refreshes it at
// once and then every 15 seconds while signed in, with the orders or the
// messages view shown and an order selected. A change of any of the three
// stops the rhythm; a new selection starts it again at once.
class SelectedOrderPoller final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds period{15'000};

    // tick is how often the clock is read; tests make it short and move the
    // clock instead of waiting.
    SelectedOrderPoller(OrderStore &store, const Clock &clock,
                        std::chrono::milliseconds tick = std::chrono::milliseconds(1'000),
                        QObject *parent = nullptr);

    void setSignedIn(bool signedIn);
    // The shown view is the orders or the messages view.
    void setOrderViewShown(bool shown);

    // The order being polled, if any.
    const std::optional<QString> &polledOrder() const { return m_polled; }

private:
    void update();
    void onTick();
    void refresh();

    OrderStore &m_store;
    const Clock &m_clock;
    QTimer m_timer;
    bool m_signedIn = false;
    bool m_viewShown = false;
    std::optional<QString> m_polled;
    qint64 m_lastRefreshMs = 0;
};

} // namespace quolm::ui
