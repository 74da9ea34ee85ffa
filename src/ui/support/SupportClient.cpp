/*
 * Sends the support requests and turns the JSON answers into typed values. The public coroutines
 * build a path and, where something is to be posted, a JSON body, then await the private call, the
 * one place that goes through the session and checks the status. What call returns is therefore
 * the body of an accepted answer, and the callers that expect JSON pick out one member and hand it
 * to the parser of their type. The object holds only a reference to the CoreApi, which has to
 * outlive it and its running tasks.
 */
#include "ui/support/SupportClient.h"

#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quolm::ui {
QString SupportClient::conversationsPath() {
    return QStringLiteral("/api/v1/support/conversations");
}

QString SupportClient::conversationPath(const QString &conversationId) {
    // The id goes through encodeComponent before it joins the path; the suffixes that callers
    // append, such as "/read", are added afterwards as they stand.
    return conversationsPath() + QLatin1Char('/') + HttpClient::encodeComponent(conversationId);
}

QString SupportClient::attachmentPath(const QString &attachmentId) {
    return QStringLiteral("/api/v1/support/attachments/") + HttpClient::encodeComponent(attachmentId);
}

QString SupportClient::customerProgressPath() {
    return QStringLiteral("/api/v1/support/workspace/customer-progress");
}

// A body makes this a JSON POST, and nullopt leaves the default options. Both parameters are taken
// by value, so the coroutine owns them while it is suspended and callers may pass temporaries.
QCoro::Task<QByteArray> SupportClient::call(QString path, std::optional<QJsonObject> body) {
    RequestOptions options = body ? RequestOptions::postJson(*body) : RequestOptions();
    auto request = m_api.authorizedRequest(std::move(path), std::move(options));
    const HttpResponse response = co_await std::move(request);
    if (!response.ok())
        throw response.refusal(requestFailed);
    QByteArray answer = response.body;
    co_return answer;
}

QCoro::Task<QList<SupportConversation>> SupportClient::list() {
    const QByteArray body = co_await call(conversationsPath(), std::nullopt);
    // An answer without "items" gives an undefined value here, which listFromJson reads as an
    // empty list and not as a failure.
    co_return SupportConversation::listFromJson(
        HttpResponse::readJsonObject(body).value(QLatin1String("items")));
}

QCoro::Task<SupportConversation> SupportClient::create(QString requestId) {
    QJsonObject request;
    request.insert(QStringLiteral("clientRequestId"), requestId);
    const QByteArray body = co_await call(conversationsPath(), request);
    std::optional<SupportConversation> conversation = SupportConversation::fromJson(
        HttpResponse::readJsonObject(body).value(QLatin1String("conversation")));
    if (!conversation)
        throw Failure(requestFailed);
    SupportConversation created = std::move(*conversation);
    co_return created;
}

QCoro::Task<QList<SupportMessage>> SupportClient::messages(QString conversationId, qint64 afterSequence) {
    // A negative sequence is raised to 0: conversation "7" with -5 asks for
    // "/api/v1/support/conversations/7/messages?afterSequence=0".
    const QString path = conversationPath(conversationId) + QStringLiteral("/messages?afterSequence=") +
                         QString::number(std::max<qint64>(afterSequence, 0));
    const QByteArray body = co_await call(path, std::nullopt);
    co_return SupportMessage::listFromJson(HttpResponse::readJsonObject(body).value(QLatin1String("items")));
}

QCoro::Task<std::optional<SupportMessage>> SupportClient::send(QString conversationId,
                                                               SupportOutgoingMessage body) {
    QJsonArray attachments;
    for (const AttachmentRecord &attachment : body.attachments())
        attachments.append(attachment.toJson());
    QJsonObject request;
    request.insert(QStringLiteral("message"), body.message());
    request.insert(QStringLiteral("clientRequestId"), body.clientRequestId());
    request.insert(QStringLiteral("attachments"), attachments);
    const QByteArray answer =
        co_await call(conversationPath(conversationId) + QStringLiteral("/messages"), request);
    // Unlike in create, a missing message does not throw: the status was already accepted, and an
    // exception would look like a refused send.
    co_return SupportMessage::fromJson(HttpResponse::readJsonObject(answer).value(QLatin1String("message")));
}

QCoro::Task<> SupportClient::read(QString conversationId, QString messageId) {
    QJsonObject request;
    request.insert(QStringLiteral("throughMessageId"), messageId);
    // The returned body is dropped, but a refused status still throws out of call.
    co_await call(conversationPath(conversationId) + QStringLiteral("/read"), request);
}

QCoro::Task<QByteArray> SupportClient::fetchAttachment(QString attachmentId) {
    QByteArray bytes = co_await call(attachmentPath(attachmentId), std::nullopt);
    co_return bytes;
}

QCoro::Task<QList<SupportProgressItem>> SupportClient::customerProgress() {
    const QByteArray body = co_await call(customerProgressPath(), std::nullopt);
    co_return SupportProgressItem::listFromJson(
        HttpResponse::readJsonObject(body).value(QLatin1String("items")));
}

} // namespace quolm::ui
