#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace quolm::devserver {

// Which endpoint holds each account's voice. An account is in a voice room
// from one place at a time: the desktop client ("raruri") claims it after
// entering a room, confirms it by heartbeat and releases it on leaving;
// another endpoint (a browser window, /dev/voice/takeover) may take it over,
// and the desktop's next heartbeat then learns where it went. Every claim,
// the desktop's and a takeover, raises the account's generation.
class VoiceEndpointBook final {
public:
    static constexpr const char *desktopType = "raruri";

    struct Context {
        QString type;  // "order" or "room"
        QJsonValue id; // as the caller sent it
        bool operator==(const Context &other) const { return type == other.type && id == other.id; }
    };
    struct Answer {
        int status = 200;
        QJsonObject body;
    };

    // The desktop takes the voice of accountId (kit user userId) for the
    // room roomKey of context.
    Answer claim(const QString &accountId, qint64 userId, const Context &context, const QString &roomKey);
    Answer heartbeat(const QString &accountId, qint64 userId, const Context &context);
    Answer release(const QString &accountId, qint64 userId, const Context &context);

    // An endpoint of endpointType takes the account's voice; the desktop's
    // heartbeats are then answered 200 inactive (status 200) or refused with
    // status (401, 403, 404, 409) until it claims again. Answers the new
    // holder's record.
    QJsonObject takeOver(const QString &accountId, qint64 userId, const QString &endpointType, int status);

    // Every call of the desktop, oldest first, refused ones too (see record).
    QJsonArray calls() const { return m_calls; }
    void record(const QString &action, const QString &accountId, const Context &context,
                const Answer &answer);
    // The holder of every account that has one.
    QJsonObject holders() const;

    void reset();

private:
    struct Holder {
        QString endpointId;
        QString endpointType;
        qint64 generation = 0;
        QString roomKey;
        Context context;
    };
    struct Takeover {
        QString endpointType;
        int status = 200;
    };

    static QJsonObject owner(const char *action, qint64 userId, bool active, const Holder *holder);
    QString nextEndpointId(const QString &type);

    QHash<QString, Holder> m_holders;
    QHash<QString, qint64> m_generations;
    QHash<QString, Takeover> m_takeovers;
    QJsonArray m_calls;
    quint64 m_nextEndpoint = 1;
};

} // namespace quolm::devserver
