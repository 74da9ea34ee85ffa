#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

namespace quolm::ui {

// Hands each new live event to the part that acts on it. Events are acted on
// once per `id`: the same event delivered again (a reconnect replaying it, or
// a duplicate send) is ignored, as long as it follows the event it repeats.
class LiveEventDispatcher final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Stores the event as the last live event and dispatches it when its id
    // differs from the one stored before it. Events are dispatched only while
    // `dispatching` is true (the shell passes whether it is signed in).
    void receive(const QJsonObject &event, bool dispatching);
    // The account changed: the next event counts as new whatever its id.
    void clear();

    const QJsonObject &lastEvent() const { return m_last; }

Q_SIGNALS:
    // Every stored event whose id is new, whatever its type (the support
    // progress panel reloads on each).
    void newEvent(const QJsonObject &event);
    // "support.message.created": the support notification.
    void supportMessageCreated(const QJsonObject &event);
    // "message.created": unread counts, conversation list, the shown
    // conversation; `channel` already defaults to "team".
    void messageCreated(const QJsonObject &event, const QString &channel);
    // "order.updated" and "assignment.updated".
    void orderChanged(const QJsonObject &event);
    // Any other type outside "support.": the whole order list reloads.
    void ordersReloadNeeded(const QJsonObject &event);

private:
    QJsonObject m_last;
};

} // namespace quolm::ui
