#pragma once

#include "ChatWorld.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quolm::test {

// The support tests' world: the chat fixture with a "support" section. Ann
// has a pre-sales conversation ("sc_1") that an agent handles: her
// question, a staff answer with a PNG ("att_1") and one with a PDF
// ("att_2"), the last one unread; her progress has a USD and a JPY refund.
// Bob has no conversation and no progress.
namespace supportworld {

QJsonObject supportSection();
// Every file a test uploads is named and encoded here.
QJsonObject upload(const QString &conversationId, const QString &name, const QByteArray &bytes,
                   const QString &requestId);

} // namespace supportworld

class SupportWorld : public ChatWorld {
protected:
    bool startSupportWorld();

    // GET /api/v1/support/conversations as token's account.
    QJsonArray conversations(const QString &token);
    // The conversation token's account gets from a create with requestId.
    DevServerHarness::Answer create(const QString &token, const QString &requestId);
    QJsonArray messages(const QString &token, const QString &conversationId, const QString &query = {});
    DevServerHarness::Answer send(const QString &token, const QString &conversationId,
                                  const QJsonObject &body);
    DevServerHarness::Answer uploadAs(const QString &token, const QJsonObject &body);
    int unreadOf(const QString &token);
};

} // namespace quolm::test
