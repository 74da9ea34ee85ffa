#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

class AuthState;
class MessageBook;
class OrderBook;
class Translator;
struct AuthAccount;

// What the customer reads of the order conversations: the unread counts
// (GET /api/v1/messages/unread), the last word of each conversation (GET
// /api/v1/messages/conversations), one conversation with the policy that
// says whether it can be written to (GET /api/v1/orders/{id}/messages), the
// read marking (POST /api/v1/orders/{id}/messages/read) and the translation
// of a message (POST /api/v1/messages/translate). Writing a message is
// OrderActionRoutes'. Only the token's account's orders are seen.
class MessageRoutes final : public RouteGroup {
public:
    MessageRoutes(const AuthState &auth, const OrderBook &orders, MessageBook &messages,
                  Translator &translator);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse unread(const QHttpServerRequest &request);
    QHttpServerResponse conversations(const QHttpServerRequest &request);
    QHttpServerResponse conversation(const QHttpServerRequest &request);
    QHttpServerResponse markRead(const QHttpServerRequest &request);
    QHttpServerResponse translate(const QHttpServerRequest &request);

    const AuthState &m_auth;
    const OrderBook &m_orders;
    MessageBook &m_messages;
    Translator &m_translator;
};

} // namespace quolm::devserver
