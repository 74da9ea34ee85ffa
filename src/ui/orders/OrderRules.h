#pragma once

#include "ui/orders/ChatPolicy.h"
#include "ui/orders/ClientOrder.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quolm::ui {

class Translator;

// The body of the notice about a changed order: a dictionary key and its
// placeholders.
struct OrderUpdateBody {
    QString key;
    QVariantMap params;

    bool operator==(const OrderUpdateBody &) const = default;
};

// What derives from an order's status and team. Pure functions of their
// arguments.
class OrderRules final {
public:
    // The dictionary's text for "status.<code>", or the fallback label when no
    // dictionary has one, or the code itself when the fallback is empty.
    static QString statusText(const QString &code, const QString &fallback, const Translator &translator);
    static QString orderStatusText(const ClientOrder &order, const Translator &translator);

    // Completed, cancelled or refunded.
    static bool isFinalOrder(const ClientOrder &order);
    // The home view's current order: the first running order, else the first
    // awaiting confirmation, else the first with a team ready, else the first
    // that is not final.
    static std::optional<ClientOrder> primaryActiveOrder(const QList<ClientOrder> &orders);
    // At least one order is being served right now: running, at its target,
    // awaiting confirmation, or started and not yet over.
    static bool isInService(const QList<ClientOrder> &orders);

    static QString nextStepKey(const ClientOrder &order);
    static std::optional<QString> stateNoticeKey(const ClientOrder &order);

    static bool isMemberReady(const TeamMember &member);
    static bool isMemberOnline(const TeamMember &member);

    // channel is "team" or "support".
    static ChatPolicy chatPolicyFromOrder(const ClientOrder &order, const QString &channel);

    // What to tell the customer about an order that changed: its new status,
    // else its new team size, else its progress when it grew; nothing else.
    static std::optional<OrderUpdateBody> orderUpdateNotice(const std::optional<ClientOrder> &previous,
                                                            const ClientOrder &current,
                                                            const Translator &translator);
};

} // namespace quolm::ui
