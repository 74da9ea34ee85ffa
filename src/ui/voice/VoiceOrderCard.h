#pragma once

#include "ui/orders/ClientOrder.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace quolm::ui {

class Translator;

// One order with a voice room on the voice view: its number, package and
// status, a desktop join and the browser fallback. It is rendered in place
// from each new copy of the order and the voice state.
class VoiceOrderCard final : public QFrame {
    Q_OBJECT
public:
    explicit VoiceOrderCard(QWidget *parent = nullptr);

    void render(const ClientOrder &order, bool desktopReady, const std::optional<QString> &joiningKey,
                const Translator &translator);
    const QString &orderId() const { return m_orderId; }

Q_SIGNALS:
    void joinRequested(const QString &orderId);
    void browserRequested(const QString &orderId);

private:
    QString m_orderId;
    QLabel *m_number;
    QLabel *m_package;
    QLabel *m_status;
    QPushButton *m_join;
    QPushButton *m_browser;
};

} // namespace quolm::ui
