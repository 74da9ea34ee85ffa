#pragma once

#include "DevServerHarness.h"
#include "LiveSocket.h"
#include "support/ManualClock.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

namespace quolm::test {

// The voice tests' world: Ann owns the orders (6 has voice and a team of
// two, 7 has none, 8 names its own room key), Bob owns nothing, and there is
// one listed room of each kind. Ann and Bob are signed in; room sockets the
// tests open are kept until the world stops. Test classes derive from it
// and get a fresh world around each test function.
class VoiceWorld : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

protected:
    using DevServerHarness = quolm::test::DevServerHarness;
    using LiveSocket = quolm::test::LiveSocket;
    using HttpAnswer = DevServerHarness::Answer;

    static QByteArray compact(const QJsonObject &object);
    static QJsonObject account(const char *id, const char *username, const char *password, int userId);
    static QJsonObject room(const char *id, const char *status, bool canJoin, bool transportReady);
    static QByteArray fixture();
    static QJsonObject enterMessage(const QJsonObject &voice);
    static QStringList typesOf(const LiveSocket &live);

    HttpAnswer call(const QByteArray &verb, const QString &path, const QString &token,
                    const QJsonObject &body = {});
    HttpAnswer dev(const QString &path, const QJsonObject &body);
    QJsonObject voiceOf(const QString &path, const QString &token);
    // A room socket that has sent its first message and then got its first
    // answer (or was closed).
    LiveSocket *openRoomSocket(const QJsonObject &first);
    LiveSocket *enter(const QJsonObject &voice) { return openRoomSocket(enterMessage(voice)); }
    static bool waitFor(LiveSocket *live, const QString &type, int count = 1) {
        return QTest::qWaitFor([&] { return live->count(type) >= count; }, DevServerHarness::waitMs);
    }
    QJsonObject state();
    QJsonArray membersOf(const QString &roomKey);
    static QJsonObject claimBody(const char *type, const QJsonValue &id) {
        return {{"contextType", type}, {"contextId", id}};
    }

    DevServerHarness m_harness;
    ManualClock m_clock;
    std::vector<std::unique_ptr<LiveSocket>> m_sockets;
    QString m_ann;
    QString m_bob;
};

} // namespace quolm::test
