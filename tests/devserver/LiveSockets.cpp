/*
 * Opens client sockets on the harness's realtime endpoint and waits for each to reach an outcome.
 * connectAs adds a fresh ticket and a check of the opening message to connectWith, and settled
 * uses a marker event as a fence behind earlier events. The returned pointers are borrowed from
 * m_sockets and dangle after clear().
 */
#include "LiveSockets.h"

#include "DevServerHarness.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

namespace quolm::test {

LiveSockets::LiveSockets(DevServerHarness &harness)
    : m_harness(harness) {}

LiveSocket *LiveSockets::connectWith(const QString &ticket) {
    QUrl url = m_harness.baseUrl();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/api/v1/realtime"));
    if (!ticket.isNull()) {
        QUrlQuery query;
        // QUrlQuery would leave a plus sign as it is, which a server may read as a space, so the
        // ticket is percent-encoded first.
        query.addQueryItem(QStringLiteral("ticket"), QString::fromLatin1(QUrl::toPercentEncoding(ticket)));
        url.setQuery(query);
    }
    auto *live = m_sockets.emplace_back(std::make_unique<LiveSocket>()).get();
    live->socket.open(url);
    // A refused socket connects first and is then closed by the server.
    if (!QTest::qWaitFor([live] { return !live->messages.isEmpty() || live->closed; },
                         DevServerHarness::waitMs))
        qWarning("the socket neither opened nor closed");
    return live;
}

LiveSocket *LiveSockets::connectAs(const QString &token) {
    LiveSocket *live = connectWith(m_harness.realtimeTicket(token));
    const bool ready =
        live->open() && live->messages.size() == 1 &&
        live->messages.first()[QLatin1String("type")].toString() == QLatin1String("realtime.ready");
    if (!ready)
        qWarning("the socket did not open with realtime.ready");
    return ready ? live : nullptr;
}

LiveSocket *LiveSockets::settled(LiveSocket *live) {
    // Counted before the emit, so a marker left by an earlier call can't end the wait: with one
    // recorded, the second must arrive.
    const int markers = live->count(QStringLiteral("marker"));
    m_harness.send("POST", QStringLiteral("/dev/realtime/emit"),
                   QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("marker")}})
                       .toJson(QJsonDocument::Compact));
    if (!QTest::qWaitFor([&] { return live->count(QStringLiteral("marker")) > markers; },
                         DevServerHarness::waitMs))
        qWarning("the marker event never arrived");
    return live;
}

} // namespace quolm::test
