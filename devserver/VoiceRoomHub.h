#pragma once

#include "VoiceRoomBook.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QWebSocket;
QT_END_NAMESPACE

namespace quolm::devserver {

class VoiceSigner;

// The simulated voice rooms behind the room socket. A socket enters one
// room with signed credentials and then hears what a real room would tell
// it: who is present, whose audio is available, who speaks, the connection
// state and a network report every reportIntervalMs. The people already in
// a room (an order's team, a listed room's members) are participants the
// /dev/ controls move; the clients are the sockets that entered. One kit
// user is in one place only: a second entry kicks the first.
class VoiceRoomHub final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 sdkAppId = 1400704311;
    static constexpr int defaultReportIntervalMs = 2000;

    using MembersOf = std::function<std::optional<QList<VoiceRoomBook::Member>>(const QString &roomKey)>;

    struct Network {
        int quality = 1; // the kit's grades: 0 unknown, 1 excellent … 6 down
        int rttMs = 40;
        double loss = 0; // percent
    };

    struct ParticipantChange {
        QString displayName; // for a new participant; its user id when empty
        std::optional<bool> muted;
        std::optional<int> volume;
        std::optional<bool> speaking;
    };
    enum class Outcome { Done, RoomNotFound, ParticipantNotFound, ParticipantIsClient };

    VoiceRoomHub(const VoiceSigner &signer, MembersOf membersOf, QObject *parent = nullptr);
    ~VoiceRoomHub() override;

    void setReportIntervalMs(int ms);
    int reportIntervalMs() const { return m_reportIntervalMs; }

    // A socket that finished its handshake; its first message must enter.
    void accept(std::unique_ptr<QWebSocket> socket);

    // Adds the participant when the room has none of that id, else changes it.
    Outcome changeParticipant(const QString &roomKey, const QString &userId, const ParticipantChange &change);
    Outcome removeParticipant(const QString &roomKey, const QString &userId);
    // Sets the network of one room, or of every room (and rooms made later)
    // when roomKey is empty; interruptMs > 0 makes the rooms' clients
    // reconnect for that long. False when the room does not exist.
    bool setNetwork(const QString &roomKey, const Network &network, int interruptMs);
    // The network of that room, or the one new rooms get when roomKey is
    // empty; none for an unknown room.
    std::optional<Network> network(const QString &roomKey);
    // Removes every client of that kit user with a "kicked" message; answers how many.
    int kick(const QString &userId, const QString &reason);
    // Drops every socket of that kit user with no word, as a lost network
    // does; answers how many.
    int drop(const QString &userId);

    // The rooms made so far (or the one of roomKey), with their members.
    QJsonArray state(const QString &roomKey = {}) const;
    // Everyone in the room, participants and clients; its fixture members
    // while nobody has touched it yet, 0 for an unknown key.
    int memberCount(const QString &roomKey) const;
    int clientCount() const;

    // Closes every socket and forgets every room, network and period.
    void reset();

private:
    QList<QWebSocket *> socketsOf(const QString &userId) const;
    struct Participant {
        QString userId;
        QString displayName;
        bool muted = false;
        int volume = 100;
        bool speaking = false;
    };
    struct Client {
        QWebSocket *socket = nullptr;
        QString userId;
        bool publish = false;
        bool mute = false;
        QJsonValue microphoneId;
        bool audible() const { return publish && !mute; }
    };
    struct Room {
        QString key;
        QList<Participant> participants;
        QList<Client> clients;
        Network network;
        bool reconnecting = false;
        quint64 interruption = 0;
    };

    Room *room(const QString &roomKey);
    void onMessage(QWebSocket *socket, const QString &text);
    void enter(QWebSocket *socket, const QJsonObject &message);
    void updateAudio(Room &room, Client &client, const QJsonObject &message);
    // Takes the socket's client out of its room and tells the others.
    void leave(QWebSocket *socket);
    void interrupt(Room &room, int ms);
    void report();
    void refuse(QWebSocket *socket, const QString &code);
    std::pair<Room *, Client *> clientOf(QWebSocket *socket);
    void toRoom(const Room &room, const QJsonObject &message, const QWebSocket *except = nullptr);
    void updateTimer();
    static QJsonObject event(const char *type, const QString &userId);
    static void send(QWebSocket *socket, const QJsonObject &message);

    const VoiceSigner &m_signer;
    MembersOf m_membersOf;
    QHash<QString, Room> m_rooms;
    QList<QWebSocket *> m_waiting; // open, not entered yet
    Network m_defaultNetwork;
    int m_reportIntervalMs = defaultReportIntervalMs;
    QTimer m_reports;
};

} // namespace quolm::devserver
