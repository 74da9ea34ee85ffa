#pragma once

#include "DevServerHarness.h"
#include "support/ManualClock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace quolm::test {

// The website accounts the account tests work on: Ann is the customer the
// website knows in full, with Google linked; Bob's entry has none of the
// website members, as fixtures written before them, and takes the defaults:
// his place in the list as his website user id, password sign-in on, Google
// not linked but linkable.
namespace accountworld {

inline const QString annName = QStringLiteral("Ann Avery");
inline const QString annLabel = QStringLiteral("ann.avery@gmail.com");
constexpr qint64 annWpUserId = 10452;

inline const QString profilePath = QStringLiteral("/api/v1/account/profile");
inline const QString websiteProfilePath = QStringLiteral("/api/v1/account/website-profile");
inline const QString beginPath = QStringLiteral("/api/v1/account/social/google/begin");
inline const QString unbindPath = QStringLiteral("/api/v1/account/social/google/reconfirm-unbind");
inline const QString launchPath = QStringLiteral("/api/v1/auth/social/launch");

QByteArray compact(const QJsonObject &object);
QJsonObject annEntry();
QJsonObject bobEntry();
// Ann (as given) and Bob, with one order of Ann's.
QByteArray fixture(const QJsonObject &ann);
QJsonObject googleIdentity(const QString &label);
// The website profiles as the fixture above serves them.
QJsonObject annWebsiteProfile();
QJsonObject bobWebsiteProfile();
// The consent page's form with that Google address.
QByteArray addressForm(const QString &address);

} // namespace accountworld

// The stand-in services with Ann and Bob signed in, on a manual clock, and
// the calls the account tests make. Test classes derive from it beside
// QObject and start it in their init().
class AccountWorld {
protected:
    // The fixture with Ann's entry, both signed in. False (with a warning)
    // when it cannot start.
    bool startWorld();
    void stopWorld() { m_harness.reset(); }
    // A new world from that fixture text.
    bool restart(const QByteArray &content);

    QString signIn(const QString &username, const QString &password);
    QJsonObject signInAnswer(const QString &username, const QString &password);
    DevServerHarness::Answer call(const QByteArray &verb, const QString &path, const QString &token,
                                  const QByteArray &body = {},
                                  const QByteArray &contentType = "application/json") {
        return m_harness.sendWithToken(verb, path, token, body, contentType);
    }
    DevServerHarness::Answer dev(const QJsonObject &body);
    // const, so that chained [] reads instead of making members.
    const QJsonObject websiteProfile(const QString &token);
    const QJsonObject identity(const QString &token);
    // The authorization URL begin answers.
    QString begin(const QString &token);
    DevServerHarness::Answer unbind(const QString &token, const QJsonObject &body);

    DevServerHarness m_harness;
    ManualClock m_clock;
    QString m_ann;
    QString m_bob;
};

} // namespace quolm::test
