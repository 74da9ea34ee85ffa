/*
 * Derives what the client shows and decides about an order from its status, team and progress:
 * label, next step, notice, chat permissions and update message. Most status questions go through
 * one table searched by code, and a code not in it gets a default answer instead of an error. The
 * functions keep no state and mostly return translation keys; those that return finished text take
 * the translator as an argument.
 */
#include "ui/orders/OrderRules.h"

#include "ui/i18n/Translator.h"

#include <algorithm>
#include <array>

namespace quolm::ui {
namespace {

// One status code with its translation keys. An empty notice means the status has no state notice.
struct StatusRow {
    QLatin1StringView code;
    bool final;
    QLatin1StringView nextStep;
    QLatin1StringView notice;
};

using namespace Qt::StringLiterals;

// Codes are matched exactly, case included, and each appears once, so the order of the rows does
// not matter. A new status needs a row here, or it counts as not final, gets the default next step
// and shows no notice.
constexpr std::array statusRows{
    StatusRow{"ORDER_CONFIRMED"_L1, false, "orders.nextDefault"_L1, {}},
    StatusRow{"PENDING"_L1, false, "orders.nextPending"_L1, {}},
    StatusRow{"CONTACT_PENDING"_L1, false, "orders.nextContactPending"_L1, {}},
    StatusRow{"DISPATCHING"_L1, false, "orders.nextDispatching"_L1, {}},
    StatusRow{"TEAM_READY"_L1, false, "orders.nextTeamReady"_L1, {}},
    StatusRow{"IN_PROGRESS"_L1, false, "orders.nextInProgress"_L1, {}},
    StatusRow{"TARGET_REACHED"_L1, false, "orders.nextTargetReached"_L1, {}},
    StatusRow{"AWAITING_CONFIRMATION"_L1, false, "orders.nextAwaitingConfirmation"_L1, {}},
    StatusRow{"COMPLETED"_L1, true, "orders.nextCompleted"_L1, {}},
    StatusRow{"ISSUE"_L1, false, "orders.nextIssue"_L1, "orders.stateIssue"_L1},
    StatusRow{"AFTER_SALES"_L1, false, "orders.nextAfterSales"_L1, "orders.stateAfterSales"_L1},
    StatusRow{"CANCELLED"_L1, true, "orders.nextCancelled"_L1, "orders.stateCancelled"_L1},
    StatusRow{"REFUNDED"_L1, true, "orders.nextRefunded"_L1, "orders.stateRefunded"_L1},
    StatusRow{"EXCEPTION"_L1, false, "orders.nextDefault"_L1, {}},
};

// Null for an unknown code; each caller has to handle that. The pointer refers to the constant
// table and stays valid.
const StatusRow *rowOf(const QString &code) {
    const auto row = std::find_if(statusRows.begin(), statusRows.end(),
                                  [&](const StatusRow &candidate) { return candidate.code == code; });
    return row == statusRows.end() ? nullptr : &*row;
}

// The service status is used only when the order has no status at all; a status that is present
// but empty still wins.
QString effectiveStatus(const ClientOrder &order) {
    if (order.status)
        return *order.status;
    return order.serviceStatus.value_or(QString());
}

} // namespace

QString OrderRules::statusText(const QString &code, const QString &fallback, const Translator &translator) {
    const QString key = QStringLiteral("status.") + code;
    // A result equal to the key is taken to mean that no translation exists, and then the server's
    // label is used.
    const QString text = translator.translate(key);
    if (text != key)
        return text;
    // With no label from the server either, the code is better than nothing.
    return fallback.isEmpty() ? code : fallback;
}

QString OrderRules::orderStatusText(const ClientOrder &order, const Translator &translator) {
    return statusText(order.statusCode(), order.statusLabel, translator);
}

bool OrderRules::isFinalOrder(const ClientOrder &order) {
    const StatusRow *row = rowOf(order.statusCode());
    // An unknown code is not final, so such an order can still be picked as the primary active
    // one.
    return row && row->final;
}

std::optional<ClientOrder> OrderRules::primaryActiveOrder(const QList<ClientOrder> &orders) {
    // Returns the first match in list order. An empty status accepts any order that is not final.
    const auto firstActive = [&](const QString &status) -> const ClientOrder * {
        for (const ClientOrder &order : orders) {
            if (!isFinalOrder(order) && (status.isEmpty() || order.statusCode() == status))
                return &order;
        }
        return nullptr;
    };
    // Each pass searches the whole list before the next status is tried, so status outranks
    // position. PENDING, TEAM_READY, IN_PROGRESS yields the third order; PENDING, DISPATCHING
    // matches none of the named ones, and the last, empty pass yields PENDING.
    for (const QString &status : {QStringLiteral("IN_PROGRESS"), QStringLiteral("AWAITING_CONFIRMATION"),
                                  QStringLiteral("TEAM_READY"), QString()}) {
        if (const ClientOrder *order = firstActive(status))
            return *order;
    }
    return std::nullopt;
}

bool OrderRules::isInService(const QList<ClientOrder> &orders) {
    static const QStringList serving{QStringLiteral("IN_PROGRESS"), QStringLiteral("TARGET_REACHED"),
                                     QStringLiteral("AWAITING_CONFIRMATION")};
    // AFTER_SALES is over for this purpose although the status table does not mark it final, so
    // isFinalOrder cannot stand in for this list.
    static const QStringList over{QStringLiteral("COMPLETED"), QStringLiteral("CANCELLED"),
                                  QStringLiteral("REFUNDED"), QStringLiteral("AFTER_SALES")};
    return std::any_of(orders.begin(), orders.end(), [](const ClientOrder &order) {
        const QString status = effectiveStatus(order);
        if (serving.contains(status))
            return true;
        // For statuses in neither list the start time decides: an order in ISSUE counts as in
        // service once it has started, and a PENDING one without a start time does not.
        const bool started = order.startedAt && !order.startedAt->isEmpty();
        return started && !over.contains(status);
    });
}

QString OrderRules::nextStepKey(const ClientOrder &order) {
    const StatusRow *row = rowOf(order.statusCode());
    // Unknown codes share the default text with ORDER_CONFIRMED and EXCEPTION.
    return row ? QString(row->nextStep) : QStringLiteral("orders.nextDefault");
}

std::optional<QString> OrderRules::stateNoticeKey(const ClientOrder &order) {
    const StatusRow *row = rowOf(order.statusCode());
    if (!row || row->notice.isEmpty())
        return std::nullopt;
    return QString(row->notice);
}

bool OrderRules::isMemberReady(const TeamMember &member) {
    return member.status == QLatin1StringView("ready") || member.status == QLatin1StringView("accepted") ||
           member.status == QLatin1StringView("completed");
}

bool OrderRules::isMemberOnline(const TeamMember &member) {
    return member.presence == QLatin1StringView("online");
}

// Any channel other than "support" gets the team chat's rules. Support depends on its availability
// alone and carries no end time or read-only reason.
ChatPolicy OrderRules::chatPolicyFromOrder(const ClientOrder &order, const QString &channel) {
    if (channel == QLatin1StringView("support"))
        return {order.supportAvailable, std::nullopt, std::nullopt};
    return {order.teamChatWritable, order.teamChatWritableUntil, order.teamChatReadOnlyReason};
}

std::optional<OrderUpdateBody> OrderRules::orderUpdateNotice(const std::optional<ClientOrder> &previous,
                                                             const ClientOrder &current,
                                                             const Translator &translator) {
    // At most one notice comes out, and the checks run by priority: when status, team size and
    // progress all change at once, only the status is announced. An order with no previous copy is
    // announced by its status too.
    if (!previous || previous->status != current.status) {
        return OrderUpdateBody{QStringLiteral("notifications.orderStatusBody"),
                               {{QStringLiteral("status"), orderStatusText(current, translator)}}};
    }
    // Only the number of members is compared, so one member replaced by another raises no notice.
    if (previous->team.size() != current.team.size()) {
        return OrderUpdateBody{QStringLiteral("notifications.teamUpdatedBody"),
                               {{QStringLiteral("count"), current.team.size()}}};
    }
    // Only a rise is announced: 40 to 60 reports 60, while 60 to 40 or an unchanged value gives
    // nothing.
    if (current.progressPercent > previous->progressPercent) {
        return OrderUpdateBody{QStringLiteral("notifications.progressBody"),
                               {{QStringLiteral("progress"), current.progressPercent}}};
    }
    return std::nullopt;
}

} // namespace quolm::ui
