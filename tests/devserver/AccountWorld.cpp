#include "AccountWorld.h"

#include "AccountSecurity.h"
#include "AuthState.h"
#include "DemoData.h"
#include "PasswordHash.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtDebug>

namespace quolm::test {
namespace accountworld {

using devserver::PasswordHash;

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject annEntry() {
    return {{"id", "acct_ann"},
            {"username", "ann@quolm.test"},
            {"displayName", annName},
            {"role", "customer"},
            {"status", "active"},
            {"passwordHash", PasswordHash::create(QStringLiteral("ann-secret"), 1000)},
            {"wpUserId", annWpUserId},
            {"passwordLoginEnabled", true},
            {"google", QJsonObject{{"linked", true}, {"label", annLabel}, {"bindingAvailable", true}}}};
}

QJsonObject bobEntry() {
    return {{"id", "acct_bob"},
            {"username", "bob@quolm.test"},
            {"displayName", "Bob Brook"},
            {"role", "customer"},
            {"status", "active"},
            {"passwordHash", PasswordHash::create(QStringLiteral("bob-secret"), 1000)}};
}

QByteArray fixture(const QJsonObject &ann) {
    return compact({
        {"account", QJsonObject{{"id", "acct_ann"}}},
        {"orders",
         QJsonArray{QJsonObject{
             {"id", 6}, {"status", "IN_PROGRESS"}, {"supportAvailable", true}, {"teamChatWritable", true}}}},
        {"voice", QJsonObject{{"signerConfigured", true}, {"coordinatorConfigured", true}}},
        {"auth", QJsonObject{{"accounts", QJsonArray{ann, bobEntry()}}}},
    });
}

QJsonObject googleIdentity(const QString &label) {
    return {{"provider", "google"}, {"label", label}};
}

QJsonObject annWebsiteProfile() {
    return {{"profile", QJsonObject{{"wpUserId", annWpUserId},
                                    {"displayName", annName},
                                    {"email", "ann@quolm.test"},
                                    {"passwordLoginEnabled", true}}},
            {"identities", QJsonArray{googleIdentity(annLabel)}},
            {"providers", QJsonArray{QJsonObject{{"provider", "google"}, {"bindingAvailable", true}}}}};
}

QJsonObject bobWebsiteProfile() {
    return {{"profile", QJsonObject{{"wpUserId", 2},
                                    {"displayName", "Bob Brook"},
                                    {"email", "bob@quolm.test"},
                                    {"passwordLoginEnabled", true}}},
            {"identities", QJsonArray{}},
            {"providers", QJsonArray{QJsonObject{{"provider", "google"}, {"bindingAvailable", true}}}}};
}

QByteArray addressForm(const QString &address) {
    return QUrlQuery{{"email", address}}.toString(QUrl::FullyEncoded).toUtf8();
}

} // namespace accountworld

using namespace accountworld;

bool AccountWorld::startWorld() {
    if (!restart(fixture(annEntry())))
        return false;
    m_ann = signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    m_bob = signIn(QStringLiteral("bob@quolm.test"), QStringLiteral("bob-secret"));
    return !m_ann.isEmpty() && !m_bob.isEmpty();
}

bool AccountWorld::restart(const QByteArray &content) {
    QString error;
    if (!m_harness.start(content, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    m_harness.data().auth().setClock(m_clock);
    m_harness.data().accountSecurity().setClock(m_clock);
    m_harness.data().orders().setClock(m_clock);
    return true;
}

QString AccountWorld::signIn(const QString &username, const QString &password) {
    return signInAnswer(username, password)["accessToken"].toString();
}

QJsonObject AccountWorld::signInAnswer(const QString &username, const QString &password) {
    return m_harness
        .send("POST", QStringLiteral("/api/v1/auth/password"),
              compact({{"username", username}, {"password", password}, {"clientType", "raruri"}}))
        .json();
}

DevServerHarness::Answer AccountWorld::dev(const QJsonObject &body) {
    return m_harness.send("POST", QStringLiteral("/dev/account"), compact(body));
}

const QJsonObject AccountWorld::websiteProfile(const QString &token) {
    return call("GET", websiteProfilePath, token).json();
}

const QJsonObject AccountWorld::identity(const QString &token) {
    return call("GET", profilePath, token).json();
}

QString AccountWorld::begin(const QString &token) {
    return call("POST", beginPath, token).json()["authorizationUrl"].toString();
}

DevServerHarness::Answer AccountWorld::unbind(const QString &token, const QJsonObject &body) {
    return call("POST", unbindPath, token, compact(body));
}

} // namespace quolm::test
