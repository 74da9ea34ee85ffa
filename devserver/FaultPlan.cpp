/*
 * Holds planned faults and applies them to matching requests before the normal handler runs.
 * fromJson builds a checked fault from a request body, add puts it in the plan, and intercept
 * looks it up by method and exact path, uses up one of its turns, waits, and then either answers
 * itself or lets the request through. toJson and list show the plan with its running counts.
 */
#include "FaultPlan.h"

#include "EventLoopWait.h"
#include "common/SafeInteger.h"

#include <QMetaEnum>

namespace quolm::devserver {

namespace {

// Looks the name up in Qt's enum data without regard to case. A single method has one bit set, so
// value & (value - 1) is 0: 4 & 3 is 0, while a combined 6 & 5 is 4. Unknown is 0 and would pass
// that test, so it is excluded by name.
std::optional<QHttpServerRequest::Method> methodFromName(const QString &name) {
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    for (int i = 0; i < methods.keyCount(); ++i) {
        const auto method = QHttpServerRequest::Method(methods.value(i));
        // The combined values (All, AnyKnown) are no single request's method.
        if (QLatin1String(methods.key(i)).compare(name, Qt::CaseInsensitive) == 0 &&
            method != QHttpServerRequest::Method::Unknown && (int(method) & (int(method) - 1)) == 0)
            return method;
    }
    return std::nullopt;
}

QString methodName(QHttpServerRequest::Method method) {
    return QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method)))
        .toUpper();
}

// The slash matters: "/dev/voice" is a control path, "/developer" is not.
bool isDevControl(const QString &path) {
    return path == QLatin1String("/dev") || path.startsWith(QLatin1String("/dev/"));
}

} // namespace

// Returns no value on the first problem and puts the explanation in why, which is not written on
// success.
std::optional<FaultPlan::Fault> FaultPlan::fromJson(const QJsonObject &body, QString *why) {
    Fault fault;
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("method")) {
            const std::optional<QHttpServerRequest::Method> method = methodFromName(value.toString());
            if (!method) {
                *why = QStringLiteral("\"method\" must be an HTTP method such as \"GET\" or \"POST\"");
                return std::nullopt;
            }
            fault.method = *method;
        } else if (key == QLatin1String("path")) {
            fault.path = value.toString();
        } else if (key == QLatin1String("status")) {
            const std::optional<int> status = SafeInteger::between(value, 200, 599);
            if (!status) {
                *why = QStringLiteral("\"status\" must be a whole number from 200 to 599");
                return std::nullopt;
            }
            fault.status = *status;
        } else if (key == QLatin1String("error")) {
            if (value.toString().isEmpty()) {
                *why = QStringLiteral("\"error\" must be a non-empty string");
                return std::nullopt;
            }
            fault.error = value.toString();
        } else if (key == QLatin1String("notJson")) {
            if (!value.isBool()) {
                *why = QStringLiteral("\"notJson\" must be true or false");
                return std::nullopt;
            }
            fault.notJson = value.toBool();
        } else if (key == QLatin1String("passThrough")) {
            if (!value.isBool()) {
                *why = QStringLiteral("\"passThrough\" must be true or false");
                return std::nullopt;
            }
            fault.passThrough = value.toBool();
        } else if (key == QLatin1String("delayMs")) {
            const std::optional<int> delay = SafeInteger::between(value, 0, 60000);
            if (!delay) {
                *why = QStringLiteral("\"delayMs\" must be a whole number from 0 to 60000");
                return std::nullopt;
            }
            fault.delayMs = *delay;
        } else if (key == QLatin1String("times")) {
            const std::optional<int> times = SafeInteger::between(value, 0, 10000);
            if (!times) {
                *why = QStringLiteral("\"times\" must be a whole number from 0 to 10000");
                return std::nullopt;
            }
            // A "times" of 0 means no limit, because intercept neither counts down nor removes
            // such a fault.
            fault.remaining = *times;
        } else {
            *why = QStringLiteral("unknown field \"%1\"").arg(key);
            return std::nullopt;
        }
    }
    // Checked after the loop because the rule spans several fields: whether "status" is needed
    // depends on "passThrough". An absent or non-text path is empty and fails the slash test.
    if (!body.contains(QLatin1String("method")) ||
        (!body.contains(QLatin1String("status")) && !fault.passThrough) ||
        !fault.path.startsWith(QLatin1Char('/'))) {
        *why = QStringLiteral("\"method\", \"path\" (beginning with \"/\") and \"status\" (unless "
                              "\"passThrough\") are required");
        return std::nullopt;
    }
    // Keeps the controls reachable, so a plan can still be inspected or changed whatever it
    // contains.
    if (isDevControl(fault.path)) {
        *why = QStringLiteral("the /dev/ controls cannot be made to fail");
        return std::nullopt;
    }
    return fault;
}

QJsonObject FaultPlan::toJson(const Fault &fault) {
    return {
        {QStringLiteral("method"), methodName(fault.method)},
        {QStringLiteral("path"), fault.path},
        {QStringLiteral("status"), fault.status},
        {QStringLiteral("error"), fault.error},
        {QStringLiteral("notJson"), fault.notJson},
        {QStringLiteral("delayMs"), fault.delayMs},
        {QStringLiteral("passThrough"), fault.passThrough},
        {QStringLiteral("remaining"), fault.remaining},
        {QStringLiteral("served"), fault.served},
    };
}

void FaultPlan::add(const Fault &fault) {
    // Keeps at most one fault per method and path, so a new one replaces the old and intercept
    // need not choose between them.
    m_faults.removeIf(
        [&](const Fault &earlier) { return earlier.method == fault.method && earlier.path == fault.path; });
    m_faults.append(fault);
}

QJsonArray FaultPlan::list() const {
    QJsonArray faults;
    for (const Fault &fault : m_faults)
        faults.append(toJson(fault));
    return faults;
}

// No value means the request should go on to its normal handler.
std::optional<QHttpServerResponse> FaultPlan::intercept(const QHttpServerRequest &request) {
    const QString path = request.url().path();
    if (m_faults.isEmpty() || isDevControl(path))
        return std::nullopt;
    // The path is compared without the query string and must match in full; there are no prefixes
    // or patterns.
    const auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const Fault &fault) {
        return fault.method == request.method() && fault.path == path;
    });
    if (it == m_faults.end())
        return std::nullopt;

    // Taken out of the plan before the wait: a request that arrives while
    // this one waits already sees the count this one left.
    const Fault fault = *it;
    // Counted on the entry in the plan, after the copy was taken and before a possible erase makes
    // the iterator invalid.
    ++it->served;
    // With 3 turns left, three requests take it from 3 to 2, to 1, and then out of the plan. A
    // count of 0 matches neither branch and stays until the fault is replaced.
    if (fault.remaining == 1)
        m_faults.erase(it);
    else if (fault.remaining > 1)
        --it->remaining;

    // Other requests run during this wait and may change the plan, so from here on only the copy
    // is used, not the iterator.
    EventLoopWait::wait(fault.delayMs);
    // A fault that passes through only adds the delay; the normal handler then gives the real
    // answer.
    if (fault.passThrough)
        return std::nullopt;
    const auto status = QHttpServerResponse::StatusCode(fault.status);
    // Sends an HTML page with the chosen status, to test a client that expects JSON. The fault's
    // error text is not used here.
    if (fault.notJson) {
        return QHttpServerResponse(
            QByteArrayLiteral("text/html; charset=utf-8"),
            QByteArrayLiteral("<!DOCTYPE html>\n<html><body><h1>Bad gateway</h1>"
                              "<p>The upstream service did not answer.</p></body></html>\n"),
            status);
    }
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), fault.error}}, status);
}

} // namespace quolm::devserver
