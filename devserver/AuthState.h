#pragma once

#include "FailureWindow.h"
#include "PasswordHash.h"
#include "WebsiteProfile.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quolm {
class Clock;
}

namespace quolm::devserver {

// One website account of the demo world. Only customers may use the desktop
// client; any other role is refused at sign-in.
struct AuthAccount {
    QString id;
    QString username;
    QString displayName;
    QString role;
    bool disabled = false;
    PasswordHash password;
    WebsiteProfile website;
    // The account's number, which the voice service knows it by (its kit
    // user id is this number as text).
    qint64 userId = 0;

    QJsonObject user() const;
};

// What the sign-in service tells clients about itself, and the faults a test
// can switch on. Every field is settable through /dev/auth.
struct AuthSettings {
    int accessExpiresInSeconds = 900;
    bool refreshUnavailable = false;
    bool accountAvailable = true;
    // Empty: the account bridge reports no version, which turns password
    // sign-in off in the client.
    QString bridgeVersion = QStringLiteral("2");
    bool websiteAuthorizationAvailable = true;
    bool googleAvailable = true;
};

// Access and refresh tokens as one sign-in hands them out.
struct TokenPair {
    QString accessToken;
    QString refreshToken;
    int accessExpiresInSeconds = 0;
    QJsonObject user;
};

// The sign-in service's memory: accounts, sessions with their tokens,
// device authorizations and recent failed sign-ins. Tokens are kept only as
// SHA-256 digests, so nothing here can be replayed from a dump of it.
class AuthState final {
public:
    static constexpr int maxFailures = 5;
    static constexpr qint64 failureWindowMs = 60'000;
    static constexpr qint64 refreshLifetimeMs = 30LL * 24 * 3600 * 1000;
    static constexpr int deviceExpiresInSeconds = 600;
    static constexpr int deviceIntervalSeconds = 5;
    static constexpr int maxAccessExpiresInSeconds = 86'400;

    AuthState();

    // The clock stays when accounts are replaced; tests hand in a manual one.
    void setClock(const Clock &clock) { m_clock = &clock; }

    // A new world: every session, token, device authorization, failure record
    // and setting goes back to its start.
    void setAccounts(std::vector<AuthAccount> accounts);
    const std::vector<AuthAccount> &accounts() const { return m_accounts; }
    // The account with that id, or null. The account view changes the
    // record in place: sign-in answers, messages and the approval page all
    // read the one record.
    AuthAccount *accountById(const QString &id);
    const AuthAccount *accountById(const QString &id) const;

    const AuthSettings &settings() const { return m_settings; }
    void setSettings(const AuthSettings &settings) { m_settings = settings; }

    // Checks a website account's password for the desktop client. Empty on
    // success with account set; otherwise the code to answer. A wrong password
    // counts towards the per-account limit; a correct one does not clear it,
    // so a guesser learns nothing while limited.
    QString signIn(const QString &username, const QString &password, const AuthAccount **account);

    // A new session for account.
    TokenPair issue(const AuthAccount &account);
    // Trades a refresh token for a new pair; the old refresh token is spent.
    // nullopt for an unknown, spent, expired or revoked token.
    std::optional<TokenPair> rotate(const QString &refreshToken);
    // Ends the sessions the given tokens belong to; either may be empty or
    // unknown.
    void revoke(const QString &accessToken, const QString &refreshToken);
    // The account an unexpired, unrevoked access token belongs to.
    const AuthAccount *accountForAccessToken(const QString &accessToken) const;

    enum class TokenKind { Access, Refresh, Device, All };
    static std::optional<TokenKind> tokenKindFromName(const QString &name);
    void expire(TokenKind kind);
    void revokeAll(TokenKind kind);
    void clearFailures() { m_failures.clear(); }

    struct DeviceStart {
        QString deviceCode;
        QString userCode;
    };
    DeviceStart startDevice(const QString &method);

    enum class DeviceStatus { Unknown, Pending, Expired, Approved };
    struct DevicePoll {
        DeviceStatus status = DeviceStatus::Unknown;
        TokenPair tokens;
    };
    // An approved authorization answers its tokens once; the device code is
    // spent with that answer.
    DevicePoll pollDevice(const QString &deviceCode);
    // Empty on success, else the code to answer.
    QString approveDevice(const QString &userCode, const AuthAccount &account);
    // Whether userCode names a live, unapproved authorization.
    bool devicePending(const QString &userCode) const;
    // Upper case, dash after the fourth character, spaces dropped: what a
    // person types matches what was shown.
    static QString normaliseUserCode(const QString &text);

    // The account dev-approve signs in with for a development profile.
    const AuthAccount *profileAccount(const QString &profile) const;

private:
    struct Session {
        QString accountId;
        bool revoked = false;
    };
    struct TokenRecord {
        quint64 session = 0;
        qint64 expiresAtMs = 0;
    };
    struct DeviceGrant {
        QByteArray deviceCodeDigest;
        qint64 expiresAtMs = 0;
        QString approvedAccountId;
    };

    qint64 now() const;
    const AuthAccount *accountByUsername(const QString &username) const;
    const AuthAccount *liveSessionAccount(const TokenRecord &record) const;
    static QByteArray digest(const QString &token);
    static QString randomToken(const char *prefix);
    static QString randomUserCode();

    const Clock *m_clock;
    std::vector<AuthAccount> m_accounts;
    AuthSettings m_settings;
    quint64 m_nextSession = 1;
    QHash<quint64, Session> m_sessions;
    QHash<QByteArray, TokenRecord> m_accessTokens;
    QHash<QByteArray, TokenRecord> m_refreshTokens;
    QHash<QString, DeviceGrant> m_deviceGrants;             // by user code
    FailureWindow m_failures{maxFailures, failureWindowMs}; // by lower-case username
};

} // namespace quolm::devserver
