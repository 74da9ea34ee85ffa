#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::devserver {

// Failures a test asks for ahead of time: the next requests with a given
// method and path get a chosen status instead of their real answer, and
// never reach their handler. The /dev/ controls are never failed, so a test
// can always take a fault back with /dev/reset.
class FaultPlan final {
public:
    struct Fault {
        QHttpServerRequest::Method method = QHttpServerRequest::Method::Get;
        // Compared with the request's decoded path, without its query.
        QString path;
        int status = 500;
        QString error = QStringLiteral("DEV_FAULT");
        // An HTML page in place of the JSON error body.
        bool notJson = false;
        int delayMs = 0;
        // Only the delay: after it the request reaches its handler and gets
        // the real answer (a slow server, not a failing one).
        bool passThrough = false;
        // How many requests still get this fault; 0 means every request until
        // the plan is cleared.
        int remaining = 1;
        int served = 0;
    };

    // Reads {"method", "path", "status": 200-599, "error"?, "notJson"?,
    // "delayMs"?: 0-60000, "times"?: 0-10000}; nullopt with why on anything else.
    static std::optional<Fault> fromJson(const QJsonObject &body, QString *why);
    static QJsonObject toJson(const Fault &fault);

    // A later fault for the same method and path replaces the earlier one.
    void add(const Fault &fault);
    void clear() { m_faults.clear(); }
    QJsonArray list() const;

    // The failed answer for request when a fault matches it, after its
    // delay; nullopt when the request goes through. The delay is a local
    // event loop, so other requests, timers and sockets keep going meanwhile.
    std::optional<QHttpServerResponse> intercept(const QHttpServerRequest &request);

private:
    QList<Fault> m_faults;
};

} // namespace quolm::devserver
