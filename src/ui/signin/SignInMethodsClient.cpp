#include "ui/signin/SignInMethodsClient.h"

#include "common/Failure.h"
#include "ui/net/CoreApi.h"

#include <QJsonArray>

namespace quolm::ui {

QCoro::Task<SignInMethods> SignInMethodsClient::load() {
    auto request = m_api.plainRequest(QStringLiteral("/api/v1/auth/providers?clientType=gaming"));
    const HttpResponse response = co_await std::move(request);
    if (!response.ok())
        throw Failure(QString::fromLatin1(unavailable), response.status);
    SignInMethods methods = parse(response.json());
    co_return methods;
}

SignInMethods SignInMethodsClient::parse(const QJsonObject &body) {
    SignInMethods methods;
    const QJsonArray entries = body.value(QLatin1String("methods")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QLatin1String("method")).toString();
        SignInMethod method;
        method.available = entry.value(QLatin1String("available")).toBool(false);
        method.reason = entry.value(QLatin1String("reason")).toString();
        method.bridgeVersion = entry.value(QLatin1String("bridgeVersion")).toString();
        method.websiteAuthorizationAvailable =
            entry.value(QLatin1String("websiteAuthorizationAvailable")) != QJsonValue(false);
        if (name == QLatin1String("account") && !methods.account)
            methods.account = method;
        else if (name == QLatin1String("google") && !methods.google)
            methods.google = method;
    }
    return methods;
}

} // namespace quolm::ui
