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

// The /dev/ levers of the order chat, served through DevControlRoutes'
// table: staff (or the customer on another device) writing into a
// conversation, a long conversation made up at once, an order's chat policy
// changed behind the client's back, the translator's behaviour, and the
// read markings the client sent.
class DevChatControls final {
public:
    // Who writes support's answers.
    static const QString supportAgent;
    // Who writes for a team that has no member yet.
    static const QString defaultTeamMember;

    DevChatControls(DemoData &data, RealtimeHub &realtime);

    // POST /dev/messages/post
    QHttpServerResponse post(const QHttpServerRequest &request);
    // POST /dev/messages/seed
    QHttpServerResponse seed(const QHttpServerRequest &request);
    // GET /dev/messages/reads
    QHttpServerResponse reads(const QHttpServerRequest &request);
    // POST /dev/orders/chat
    QHttpServerResponse setOrderChat(const QHttpServerRequest &request);
    // GET /dev/translate
    QHttpServerResponse translatorStatus(const QHttpServerRequest &request);
    // POST /dev/translate
    QHttpServerResponse setTranslator(const QHttpServerRequest &request);

private:
    // The customer's name as the account record has it now.
    QString customerName() const;
    QJsonObject translatorJson() const;

    DemoData &m_data;
    RealtimeHub &m_realtime;
};

} // namespace quolm::devserver
