#pragma once

#include "DevServerHarness.h"
#include "LiveSockets.h"
#include "support/ManualClock.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace quolm::test {

// The order conversations the chat tests work on. Ann owns every order; Bob
// owns none. Order 6 has a team and both conversations: the last two staff
// messages of the team's (with a reply of Ann's between them) and the newest
// support answer are unread. Order 7 has no team and no messages, and its
// support is closed. The odd id has a support conversation Ann has read.
namespace chatworld {

inline const QString agent = QStringLiteral("Mira · Quolm Support");
// An id that needs percent-encoding in a path: a space, "#" and a non-ASCII
// letter.
inline const QString oddId = QStringLiteral("so #7 ü");
inline const QString oddPath = QStringLiteral("so%20%237%20%C3%BC");

QByteArray compact(const QJsonObject &object);
// The fixture's "messages" section.
QJsonArray historySection();
QJsonObject fixtureObject();
// An order id as the answers give it (a number or a text), as text.
QString idOf(const QJsonValue &id);
// "order:channel" -> unreadCount of an unread answer's items.
QMap<QString, int> unreadItems(const QJsonObject &answer);

} // namespace chatworld

// The stand-in services on the chat fixture with Ann and Bob signed in, on a
// manual clock, with live sockets at hand, and the calls the chat tests make.
// Test classes derive from it beside QObject and start it in their init().
class ChatWorld {
protected:
    // False (with a warning) when it cannot start.
    bool startWorld();
    void stopWorld();

    DevServerHarness::Answer call(const QByteArray &verb, const QString &path, const QString &token,
                                  const QByteArray &body = {}) {
        return m_harness.sendWithToken(verb, path, token, body);
    }
    DevServerHarness::Answer dev(const QString &path, const QJsonObject &body);
    QJsonObject devGet(const QString &path) { return m_harness.send("GET", path).json(); }
    QJsonObject unread(const QString &token);
    // Ann's view of a conversation.
    QJsonArray items(const QString &orderPath, const QString &channel);
    DevServerHarness::Answer markRead(const QString &orderPath, const QJsonObject &body);
    // The read markings the services took, oldest first.
    QJsonArray reads();

    DevServerHarness m_harness;
    ManualClock m_clock;
    LiveSockets m_live{m_harness};
    QString m_ann;
    QString m_bob;
};

} // namespace quolm::test
