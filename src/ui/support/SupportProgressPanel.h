#pragma once

#include "ui/support/SupportProgressItem.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quolm::ui {

class CoreApi;
class CurrentLanguage;

// The progress of the customer's support cases and refund requests, above
// the pre-sales history. While there is an account and the panel is active
// it asks at once and then every period; a new live event, account or
// active state starts over with an empty list. A server without the feature
// (404) leaves the panel hidden; any other failure shows a note and the
// timer retries.
class SupportProgressPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPeriod{15'000};

    SupportProgressPanel(CoreApi &api, CurrentLanguage &language, QWidget *parent = nullptr);

    // None (or an empty key) while nobody is signed in.
    void setAccountKey(std::optional<QString> accountKey);
    void setActive(bool active);
    void setLatestLiveEventId(const QString &eventId);
    // Tests shorten it; a change restarts the rhythm when it runs.
    void setPeriod(std::chrono::milliseconds period);

    const QList<SupportProgressItem> &items() const { return m_items; }
    bool failed() const { return m_failed; }
    // How many requests this panel has started.
    int requestsStarted() const { return m_requestsStarted; }

Q_SIGNALS:
    // An answer (or a failure) was taken into the panel.
    void answered();

private:
    bool running() const;
    void restart();
    void tick();
    QCoro::Task<> request(quint64 epoch);
    void render();

    CoreApi &m_api;
    CurrentLanguage &m_language;
    QTimer m_timer;
    std::optional<QString> m_accountKey;
    bool m_active = false;
    QString m_eventId;
    // Moves on every restart: answers begun under an older value are dropped.
    quint64 m_epoch = 0;
    bool m_inFlight = false;
    int m_requestsStarted = 0;
    QList<SupportProgressItem> m_items;
    bool m_failed = false;

    QLabel *m_heading = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};

} // namespace quolm::ui
