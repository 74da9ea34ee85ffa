#pragma once

#include "ui/orders/ClientOrder.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quolm::ui {

// What the customer asked for: the game account, their instructions, the
// purchased items, and a notice while the team size waits for an
// administrator. Updated in place from each new copy of the order.
class ServiceRequirements final : public QWidget {
    Q_OBJECT
public:
    explicit ServiceRequirements(QWidget *parent = nullptr);

    void render(const ClientOrder &order, const QString &language);

    // A team of 1 to 3 can be dispatched; any other size waits.
    static bool staffingNeedsReview(const std::optional<double> &requiredWorkers);

private:
    QLabel *m_heading;
    QLabel *m_gameIdLabel;
    QLabel *m_gameId;
    QLabel *m_noteLabel;
    QLabel *m_note;
    QVBoxLayout *m_itemsLayout;
    QList<QLabel *> m_items;
    QLabel *m_hourlyPricing;
    QLabel *m_staffing;
};

} // namespace quolm::ui
