/*
 * Holds the plumbing route classes share: JSON answers, error shapes, body and path parsing, and
 * route registration. The error helpers funnel through error() into json(). A handler wrapped by
 * guarded(), directly or through routeWithArg(), runs inside invokeGuarded(), which asks the fault
 * plan first and turns exceptions into a 500. The wrapper copies the fault plan pointer when it is
 * made, so a plan set later does not reach it.
 */
#include "RouteGroup.h"

#include "FaultPlan.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtDebug>

#include <exception>

namespace quolm::devserver {

RouteGroup::~RouteGroup() = default;

QHttpServerResponse RouteGroup::json(const QJsonObject &body, StatusCode status) {
    return QHttpServerResponse(body, status);
}

QHttpServerResponse RouteGroup::error(const QString &code, StatusCode status, const QString &message) {
    QJsonObject body{{QStringLiteral("error"), code}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return json(body, status);
}

QHttpServerResponse RouteGroup::invalidRequest(const QString &why) {
    return error(QStringLiteral("INVALID_REQUEST"), StatusCode::BadRequest, why);
}

QHttpServerResponse RouteGroup::bodyNotObject() {
    return invalidRequest(QStringLiteral("the body must be a JSON object"));
}

QHttpServerResponse RouteGroup::orderNotFound() {
    return error(QStringLiteral("ORDER_NOT_FOUND"), StatusCode::NotFound);
}

QHttpServerResponse RouteGroup::invalidChannel() {
    return error(QStringLiteral("INVALID_CHANNEL"), StatusCode::BadRequest,
                 QStringLiteral("\"channel\" must be \"team\" or \"support\""));
}

std::optional<QJsonObject> RouteGroup::jsonObjectBody(const QHttpServerRequest &request) {
    QJsonParseError parseError;
    // An empty body fails to parse and gives nullopt, while "{}" gives an empty object.
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString RouteGroup::pathSegment(const QHttpServerRequest &request, int index) {
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toLatin1();
    // Split before decoding, so an encoded slash stays inside its segment: for "/a%2Fb/c", index 0
    // gives "a/b" and index 1 gives "c".
    const QList<QByteArray> segments = path.mid(path.startsWith('/') ? 1 : 0).split('/');
    if (index < 0 || index >= segments.size())
        return {};
    return QUrl::fromPercentEncoding(segments.at(index));
}

void RouteGroup::routeWithArg(QHttpServer &server, const QString &path, QHttpServerRequest::Method method,
                              Handler handler) const {
    // The router passes one argument per "<arg>", hence the unnamed QString in the lambda.
    server.route(path, method,
                 [guardedHandler = guarded(std::move(handler))](
                     const QString &, const QHttpServerRequest &request) { return guardedHandler(request); });
}

void RouteGroup::routeWebSocket(QHttpServer &server, const QString &path, const QString &hint) {
    server.route(path, [hint](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        for (const auto &[name, value] : request.headers()) {
            // Compared without regard to case, so "Upgrade: WebSocket" and "upgrade: websocket"
            // both count.
            if (name.compare("upgrade", Qt::CaseInsensitive) == 0 &&
                value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
                return;
        }
        error(QStringLiteral("WEBSOCKET_REQUIRED"), StatusCode::BadRequest, hint).write(std::move(responder));
    });
}

QHttpServerResponse RouteGroup::invokeGuarded(FaultPlan *faults, const Handler &handler,
                                              const QHttpServerRequest &request) {
    // The fault plan is consulted inside the try block, so an exception from it is caught like one
    // from the handler.
    try {
        if (faults) {
            if (std::optional<QHttpServerResponse> failed = faults->intercept(request))
                return std::move(*failed);
        }
        return handler(request);
    } catch (const std::exception &fault) {
        qWarning().noquote() << "quolm-devserver:" << request.url().path() << "failed:" << fault.what();
    } catch (...) {
        qWarning().noquote() << "quolm-devserver:" << request.url().path() << "failed";
    }
    // Reached after either catch block. The cause stays in the log; the client sees just the code.
    return error(QStringLiteral("INTERNAL"), StatusCode::InternalServerError);
}

} // namespace quolm::devserver
