#pragma once

#include <QByteArray>
#include <QString>

namespace quolm {
class Clock;
}

namespace quolm::devserver {

// The voice service's user signatures: a userSig binds one kit user id to one
// room until an expiry, and only this process can make one, because the key
// is drawn at random when it starts and never leaves it (nor reaches a log).
// The signed text carries the expiry, so a signature cannot be stretched.
class VoiceSigner final {
public:
    static constexpr qint64 defaultLifetimeMs = 10 * 60 * 1000;

    VoiceSigner();

    void setClock(const Clock &clock) { m_clock = &clock; }
    void setLifetimeMs(qint64 ms) { m_lifetimeMs = ms; }
    qint64 lifetimeMs() const { return m_lifetimeMs; }

    // "<payload>.<mac>", both Base64url: the payload is
    // "<userId>\n<strRoomId>\n<expiry in ms since the epoch>".
    QString sign(const QString &userId, const QString &roomId) const;

    enum class Check { Valid, Invalid, Expired, OtherRoom };
    // Invalid covers a malformed text, a wrong MAC and another user's
    // signature; OtherRoom a genuine signature made for another room.
    Check check(const QString &userSig, const QString &userId, const QString &roomId) const;
    // The failure code of a check; empty for Valid.
    static QString code(Check check);

private:
    QByteArray mac(const QByteArray &payload) const;

    QByteArray m_secret;
    const Clock *m_clock;
    qint64 m_lifetimeMs = defaultLifetimeMs;
};

} // namespace quolm::devserver
