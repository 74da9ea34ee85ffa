#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::devserver {

// The service orders of the demo world, as the core API hands them to the
// signed-in customer. Every order belongs to the fixture's one account; any
// other account has none. Orders are served exactly as the fixture wrote
// them, so a test can seed any record shape the client must cope with.
class OrderBook final {
public:
    OrderBook();

    // The clock stays when the orders are replaced; tests hand in a manual one.
    void setClock(const Clock &clock) { m_clock = &clock; }

    // Whether orders can be taken over: every entry an object whose "id" is a
    // non-empty string or a whole number, unique in the list, with a string
    // "status". Empty when they can, else what is wrong.
    static QString problem(const QJsonArray &orders);
    // A new world: these orders, owned by ownerAccountId, and the service up.
    void replace(const QString &ownerAccountId, const QJsonArray &orders);

    // While false the orders endpoints answer 503.
    bool available() const { return m_available; }
    void setAvailable(bool available) { m_available = available; }

    const QString &ownerAccountId() const { return m_owner; }
    QJsonArray list(const QString &accountId) const;
    std::optional<QJsonObject> find(const QString &accountId, const QString &orderId) const;

    enum class AdvanceOutcome { Advanced, NotFound, CannotAdvance };
    struct Advance {
        AdvanceOutcome outcome = AdvanceOutcome::NotFound;
        QJsonObject order;
    };
    // Moves the order one step along the demo progression from "PENDING" to
    // "COMPLETED", with the timeline, progress, team and timestamps a real
    // status change brings. An order outside the progression or at its end
    // cannot advance.
    Advance advance(const QString &orderId);

    enum class ChangeOutcome { Changed, NotFound, MemberNotFound, AlreadyExists };
    struct Change {
        ChangeOutcome outcome = ChangeOutcome::NotFound;
        QJsonObject order;
    };
    // Puts the order in any status, known code or not, with the same
    // timeline, label and timestamps an advance brings. label overrides the
    // English label of a known code; an unknown code without one keeps the
    // code as its label.
    Change setStatus(const QString &orderId, const QString &status, const QString &label = {});
    // Touches the order's "updatedAt" only, for a change that lives outside
    // the order record (a customer's dispute).
    Change touch(const QString &orderId);
    // Sets the presence of one team member, found by display name or, when
    // member is a number, by its place in the team.
    Change setPresence(const QString &orderId, const QJsonValue &member, const QString &presence);
    // Replaces the order's whole team with team, as it is.
    Change setTeam(const QString &orderId, const QJsonArray &team);
    // Sets the order's "progressPercent" and nothing else of it.
    Change setProgress(const QString &orderId, int percent);
    // Writes each member of fields into the order as it is, touching nothing
    // else ("updatedAt" neither): a policy change the client only sees on
    // its next load.
    Change merge(const QString &orderId, const QJsonObject &fields);

    // A new order of the owner, placed in the store just now and listed
    // first: id "so_" followed by wooOrderId, the status with its label and
    // a timeline from the order's confirmation, no team yet and the chat
    // policy of an order nobody works on. Nothing changes when the id or
    // the store number is taken already (AlreadyExists).
    Change create(qint64 wooOrderId, const QString &packageName, const QString &status);
    // The store number after the highest one any order has, skipping those
    // whose "so_" id is taken; the fixture's first one when no order has one.
    qint64 nextWooOrderId() const;

    // The status after status on the demo progression; nullopt at its end
    // and for statuses off it.
    static std::optional<QString> nextStatus(const QString &status);
    // The English label of a status code; empty for a code the service does
    // not know.
    static QString labelOf(const QString &status);
    // The time now as the records write it, from the book's clock.
    QString nowIso() const;
    // The path form of an order id: a string as it is, a number in digits.
    static QString idText(const QJsonValue &id);

private:
    qsizetype indexOf(const QString &orderId) const;
    QJsonObject moved(QJsonObject order, const QString &status, const QString &label) const;

    const Clock *m_clock;
    QString m_owner;
    QJsonArray m_orders;
    bool m_available = true;
};

} // namespace quolm::devserver
