/*
 * Holds the accounts, sessions, tokens and device grants behind sign-in, all in memory. Each
 * sign-in opens a session, and its access and refresh tokens are records that point to it, so
 * revoking the session ends them together. Tokens and device codes are stored only as SHA-256
 * digests; the plain text exists just in the value returned to the caller. A device grant goes
 * from startDevice through approveDevice to pollDevice, which removes it and issues the tokens.
 * Times are milliseconds from the one clock, and a record is dead from the very millisecond it
 * expires.
 */
#include "AuthState.h"

#include "common/Clock.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace quolm::devserver {

namespace {

// No vowels and no look-alikes (0/O, 1/I), so a code read off one screen and
// typed into another neither spells words nor gets mistyped.
constexpr char userCodeAlphabet[] = "BCDFGHJKLMNPQRSTVWXZ";
constexpr int maxDeviceGrants = 1000;

} // namespace

QJsonObject AuthAccount::user() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("email"), username},
            {QStringLiteral("displayName"), displayName},
            {QStringLiteral("role"), role}};
}

AuthState::AuthState()
    : m_clock(&SystemClock::instance()) {}

qint64 AuthState::now() const {
    return m_clock->nowMs();
}

// Everything tied to the old accounts goes with them, settings included. Pointers handed out
// earlier lead into the replaced list and must not be kept across this call. The session counter
// runs on, so an old session number is not used again.
void AuthState::setAccounts(std::vector<AuthAccount> accounts) {
    m_accounts = std::move(accounts);
    m_settings = {};
    m_sessions.clear();
    m_accessTokens.clear();
    m_refreshTokens.clear();
    m_deviceGrants.clear();
    m_failures.clear();
}

AuthAccount *AuthState::accountById(const QString &id) {
    for (AuthAccount &account : m_accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

const AuthAccount *AuthState::accountById(const QString &id) const {
    // The cast only shares the search loop, which changes nothing.
    return const_cast<AuthState *>(this)->accountById(id);
}

const AuthAccount *AuthState::accountByUsername(const QString &username) const {
    for (const AuthAccount &account : m_accounts) {
        if (account.username.compare(username, Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

QString AuthState::signIn(const QString &username, const QString &password, const AuthAccount **account) {
    *account = nullptr;
    // The key folds case and outer spaces as the account lookup does, so " Ann" and "ann" share
    // one failure count.
    const QString key = username.trimmed().toLower();
    // Tested before the password, so even the right one is refused while the limit holds.
    if (m_failures.limited(key, now()))
        return QStringLiteral("LOGIN_RATE_LIMITED");
    const AuthAccount *found = accountByUsername(username.trimmed());
    if (!found || !found->password.matches(password)) {
        // Unknown usernames are counted too, so they run into the limit just as real ones do.
        m_failures.record(key, now());
        return QStringLiteral("INVALID_CREDENTIALS");
    }
    // Told only to someone who knows the password, so neither answer helps
    // anyone find out which accounts exist.
    if (found->disabled)
        return QStringLiteral("ACCOUNT_DISABLED");
    if (found->role != QLatin1String("customer"))
        return QStringLiteral("CLIENT_ROLE_NOT_ALLOWED");
    *account = found;
    return {};
}

QByteArray AuthState::digest(const QString &token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

QString AuthState::randomToken(const char *prefix) {
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills the 32 bytes as 8 words of 4 bytes. In Base64 without padding they make 43 characters,
    // so "qat_" gives a token of 47.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
    return QLatin1String(prefix) + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding |
                                                                      QByteArray::OmitTrailingEquals));
}

QString AuthState::randomUserCode() {
    QString code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            code += QLatin1Char('-');
        // sizeof counts the closing NUL: 21 less 1 gives indexes 0 to 19, one for each of the 20
        // letters.
        code += QLatin1Char(
            userCodeAlphabet[QRandomGenerator::system()->bounded(int(sizeof userCodeAlphabet) - 1)]);
    }
    return code;
}

TokenPair AuthState::issue(const AuthAccount &account) {
    const quint64 session = m_nextSession++;
    m_sessions.insert(session, Session{account.id, false});
    TokenPair pair{randomToken("qat_"), randomToken("qrt_"), m_settings.accessExpiresInSeconds,
                   account.user()};
    // The seconds become qint64 before the multiplication, which keeps a long lifetime from
    // overflowing an int: 3,000,000 s is already 3,000,000,000 ms.
    m_accessTokens.insert(digest(pair.accessToken),
                          TokenRecord{session, now() + qint64(pair.accessExpiresInSeconds) * 1000});
    m_refreshTokens.insert(digest(pair.refreshToken), TokenRecord{session, now() + refreshLifetimeMs});
    return pair;
}

// Null when the session is gone or revoked, the record has expired, or the account no longer
// exists. A disabled account is still returned; rotate tests for that itself.
const AuthAccount *AuthState::liveSessionAccount(const TokenRecord &record) const {
    const auto session = m_sessions.constFind(record.session);
    if (session == m_sessions.constEnd() || session->revoked || record.expiresAtMs <= now())
        return nullptr;
    return accountById(session->accountId);
}

std::optional<TokenPair> AuthState::rotate(const QString &refreshToken) {
    // Taken out before anything is checked: a refresh token works once,
    // whatever the answer.
    const std::optional<TokenRecord> record = m_refreshTokens.take(digest(refreshToken));
    if (!record)
        return std::nullopt;
    const AuthAccount *account = liveSessionAccount(*record);
    if (!account || account->disabled)
        return std::nullopt;
    // The new pair joins the same session, so revoking it also ends older access tokens that have
    // not expired yet. The refresh lifetime starts afresh with each rotation.
    TokenPair pair{randomToken("qat_"), randomToken("qrt_"), m_settings.accessExpiresInSeconds,
                   account->user()};
    m_accessTokens.insert(digest(pair.accessToken),
                          TokenRecord{record->session, now() + qint64(pair.accessExpiresInSeconds) * 1000});
    m_refreshTokens.insert(digest(pair.refreshToken),
                           TokenRecord{record->session, now() + refreshLifetimeMs});
    return pair;
}

// Either token is enough to end the session. An expired one still works, as its record remains,
// but a refresh token already spent has no record and is passed over.
void AuthState::revoke(const QString &accessToken, const QString &refreshToken) {
    for (const auto &[tokens, token] :
         {std::pair{&m_accessTokens, accessToken}, std::pair{&m_refreshTokens, refreshToken}}) {
        if (token.isEmpty())
            continue;
        const auto record = tokens->constFind(digest(token));
        if (record != tokens->constEnd())
            m_sessions[record->session].revoked = true;
    }
}

const AuthAccount *AuthState::accountForAccessToken(const QString &accessToken) const {
    const auto record = m_accessTokens.constFind(digest(accessToken));
    return record == m_accessTokens.constEnd() ? nullptr : liveSessionAccount(*record);
}

std::optional<AuthState::TokenKind> AuthState::tokenKindFromName(const QString &name) {
    if (name == QLatin1String("access"))
        return TokenKind::Access;
    if (name == QLatin1String("refresh"))
        return TokenKind::Refresh;
    if (name == QLatin1String("device"))
        return TokenKind::Device;
    if (name == QLatin1String("all"))
        return TokenKind::All;
    return std::nullopt;
}

void AuthState::expire(TokenKind kind) {
    const qint64 past = now() - 1;
    if (kind == TokenKind::Access || kind == TokenKind::All) {
        // The minimum keeps an earlier expiry as it was. With now at 10,000, a record due at
        // 70,000 moves to 9,999, while one that ended at 4,000 stays.
        for (TokenRecord &record : m_accessTokens)
            record.expiresAtMs = std::min(record.expiresAtMs, past);
    }
    if (kind == TokenKind::Refresh || kind == TokenKind::All) {
        for (TokenRecord &record : m_refreshTokens)
            record.expiresAtMs = std::min(record.expiresAtMs, past);
    }
    if (kind == TokenKind::Device || kind == TokenKind::All) {
        for (DeviceGrant &grant : m_deviceGrants)
            grant.expiresAtMs = std::min(grant.expiresAtMs, past);
    }
}

// Drops the records but leaves the sessions, so after clearing access tokens alone a client can
// still refresh. A cleared device grant polls as unknown, not as expired.
void AuthState::revokeAll(TokenKind kind) {
    if (kind == TokenKind::Access || kind == TokenKind::All)
        m_accessTokens.clear();
    if (kind == TokenKind::Refresh || kind == TokenKind::All)
        m_refreshTokens.clear();
    if (kind == TokenKind::Device || kind == TokenKind::All)
        m_deviceGrants.clear();
}

AuthState::DeviceStart AuthState::startDevice(const QString &) {
    // Expired grants stay a while so a late poll hears "expired" rather than
    // "unknown"; the cap keeps a looping client from growing this forever.
    const qint64 forgetBefore = now() - qint64(deviceExpiresInSeconds) * 1000;
    // With a lifetime of 600 s, a grant made at 0 expires at 600 s and is dropped by a start after
    // 1,200 s.
    m_deviceGrants.removeIf(
        [forgetBefore](const auto &entry) { return entry.value().expiresAtMs < forgetBefore; });
    // Makes room before the insert, so the map ends with at most maxDeviceGrants. The grant
    // nearest its end goes first, even if it is still waiting for approval.
    while (m_deviceGrants.size() >= maxDeviceGrants) {
        auto oldest = m_deviceGrants.begin();
        for (auto it = m_deviceGrants.begin(); it != m_deviceGrants.end(); ++it) {
            if (it->expiresAtMs < oldest->expiresAtMs)
                oldest = it;
        }
        m_deviceGrants.erase(oldest);
    }

    DeviceStart start{randomToken("qdc_"), randomUserCode()};
    // The user code is the key, so a repeat would overwrite another client's grant.
    while (m_deviceGrants.contains(start.userCode))
        start.userCode = randomUserCode();
    m_deviceGrants.insert(
        start.userCode,
        DeviceGrant{digest(start.deviceCode), now() + qint64(deviceExpiresInSeconds) * 1000, {}});
    return start;
}

// Grants are keyed by user code, so the device code is found by comparing digests one by one.
// Expiry is tested before approval: a grant approved in time but polled too late still counts as
// expired.
AuthState::DevicePoll AuthState::pollDevice(const QString &deviceCode) {
    const QByteArray wanted = digest(deviceCode);
    for (auto it = m_deviceGrants.begin(); it != m_deviceGrants.end(); ++it) {
        if (it->deviceCodeDigest != wanted)
            continue;
        if (it->expiresAtMs <= now())
            return {DeviceStatus::Expired, {}};
        if (it->approvedAccountId.isEmpty())
            return {DeviceStatus::Pending, {}};
        // Looked up before the erase, which ends the iterator and the id it leads to.
        const AuthAccount *account = accountById(it->approvedAccountId);
        m_deviceGrants.erase(it);
        if (!account)
            return {DeviceStatus::Unknown, {}};
        return {DeviceStatus::Approved, issue(*account)};
    }
    return {DeviceStatus::Unknown, {}};
}

// Gives typed text the form of the keys: "bcdf ghjk" becomes "BCDF-GHJK". Text of another length
// gets no hyphen and so matches no grant.
QString AuthState::normaliseUserCode(const QString &text) {
    QString code = text.toUpper();
    code.remove(QLatin1Char(' '));
    code.remove(QLatin1Char('-'));
    if (code.size() == 8)
        code.insert(4, QLatin1Char('-'));
    return code;
}

bool AuthState::devicePending(const QString &userCode) const {
    const auto grant = m_deviceGrants.constFind(normaliseUserCode(userCode));
    return grant != m_deviceGrants.constEnd() && grant->expiresAtMs > now() &&
           grant->approvedAccountId.isEmpty();
}

// An empty answer means approved. Only the account id is noted here; the session and tokens are
// made when the client next polls.
QString AuthState::approveDevice(const QString &userCode, const AuthAccount &account) {
    const auto grant = m_deviceGrants.find(normaliseUserCode(userCode));
    if (grant == m_deviceGrants.end())
        return QStringLiteral("DEVICE_CODE_NOT_FOUND");
    if (grant->expiresAtMs <= now())
        return QStringLiteral("DEVICE_AUTH_EXPIRED");
    if (!grant->approvedAccountId.isEmpty())
        return QStringLiteral("DEVICE_AUTH_ALREADY_APPROVED");
    grant->approvedAccountId = account.id;
    return {};
}

// Picks the first active customer in the order of the account list, so that order decides who a
// development approval signs in.
const AuthAccount *AuthState::profileAccount(const QString &profile) const {
    if (profile != QLatin1String("client"))
        return nullptr;
    for (const AuthAccount &account : m_accounts) {
        if (!account.disabled && account.role == QLatin1String("customer"))
            return &account;
    }
    return nullptr;
}

} // namespace quolm::devserver
