#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
QT_END_NAMESPACE

namespace quolm::devserver {

class DemoData;
class RealtimeHub;
struct AuthAccount;

// The /dev/ levers of support, served through DevControlRoutes' table: a
// staff reply in the pre-sales conversation, the conversation taken by an
// agent (or back to waiting), the customer's progress items or the
// endpoint's failure, and a send that is stored but answered as failed.
// Each acts for the body's "account", by default the first active customer.
class DevSupportControls final {
public:
    DevSupportControls(DemoData &data, RealtimeHub &realtime);

    // POST /dev/support/reply
    QHttpServerResponse reply(const QHttpServerRequest &request);
    // POST /dev/support/status
    QHttpServerResponse setStatus(const QHttpServerRequest &request);
    // POST /dev/support/progress
    QHttpServerResponse setProgress(const QHttpServerRequest &request);
    // POST /dev/support/store-then-fail
    QHttpServerResponse storeThenFail(const QHttpServerRequest &request);

private:
    // The account body names, or the first active customer; null when
    // there is no such account.
    const AuthAccount *accountOf(const QJsonObject &body) const;
    QJsonObject published(const QString &accountId, const QJsonObject &event);

    DemoData &m_data;
    RealtimeHub &m_realtime;
};

} // namespace quolm::devserver
