#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QNetworkRequest;
class QTemporaryDir;
QT_END_NAMESPACE

namespace quolm {
class Clock;
}

namespace quolm::devserver {
class DemoData;
class DevServer;
} // namespace quolm::devserver

namespace quolm::test {

// The in-process stand-in server as the devserver tests drive it: a fixture
// in a temporary directory of its own, the demo data seeded from it, the
// server on a free loopback port, and a client that waits for each answer.
class DevServerHarness final {
public:
    // How long one request, or one step of a child process, may take before a
    // test gives up on it.
    static constexpr int waitMs = 15000;

    struct Answer {
        // False when no answer came within waitMs; every other field is then
        // whatever arrived.
        bool finished = false;
        int status = 0;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (case-insensitive). An absent header
        // reads "<none>", so comparing it with an expected value tells a
        // missing header from an empty one.
        QByteArray header(const QByteArray &name) const;
        QJsonDocument document() const { return QJsonDocument::fromJson(body); }
        QJsonObject json() const { return document().object(); }
        QJsonArray array() const { return document().array(); }
    };

    DevServerHarness();
    ~DevServerHarness();
    DevServerHarness(const DevServerHarness &) = delete;
    DevServerHarness &operator=(const DevServerHarness &) = delete;

    // Writes fixture to fixturePath() in a fresh temporary directory, loads
    // it and starts listening. A harness that was running is reset first. On
    // failure error says which step failed and why.
    bool start(const QByteArray &fixture, QString *error);
    // Closes the client before the server, so no request is left half-open,
    // and removes the temporary directory.
    void reset();

    // A file next to the fixture; the directory goes away on reset().
    QString filePath(const QString &name) const;
    QString fixturePath() const { return filePath(QStringLiteral("fixture.json")); }
    static bool writeFile(const QString &path, const QByteArray &content);

    devserver::DemoData &data() { return *m_data; }
    devserver::DevServer &server() { return *m_server; }
    QUrl baseUrl() const;
    // Sessions, order times and live channel tickets all read clock, so a
    // test moves them together. Set after start().
    void setClock(const Clock &clock);

    // Redirects are never followed, so a test sees the 3xx and its Location
    // as the server sent them. Every request declares a JSON body.
    Answer send(const QByteArray &verb, const QUrl &url, const QByteArray &body = {});
    Answer send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {});
    // A POST of body as compact JSON, as the /dev/ levers take it.
    Answer postJson(const QString &pathAndQuery, const QJsonObject &body);
    // A /dev/ control: posts the body and tells whether it was taken (200);
    // a refusal is written to the test's log with its answer.
    bool control(const QString &path, const QJsonObject &body);
    // As a signed-in client asks: "Authorization: Bearer <token>" unless the
    // token is empty, and the body declared as contentType (nothing when
    // empty).
    Answer sendWithToken(const QByteArray &verb, const QString &pathAndQuery, const QString &token,
                         const QByteArray &body = {}, const QByteArray &contentType = "application/json");
    // Sends a request with exactly the header lines of head (each ending in
    // CRLF; "{port}" stands for the server's port, "{other}" for another
    // one) plus Content-Type, Content-Length and "Connection: close": the
    // requests a client library would not make, with no Host header, two of
    // them or a foreign one. The server's answers all carry a
    // Content-Length, which tells where the answer ends.
    Answer sendRaw(const QByteArray &verb, const QByteArray &target, const QByteArray &head,
                   const QByteArray &body = {}, const QByteArray &contentType = "application/json");

    // The access token of a password sign-in as the desktop client makes it;
    // empty when it is refused.
    QString signIn(const QString &username, const QString &password);
    // Whether that kit user is in the simulated voice room by a socket of
    // its own (a client, not a participant the stand-in plays).
    bool voiceRoomHasClient(const QString &roomKey, const QString &userId);
    // "absent", "muted" or "talking": the first client member of that room,
    // as the room itself has it.
    QString voiceClientState(const QString &roomKey);
    // A live channel ticket for the token's account; empty when refused.
    QString realtimeTicket(const QString &token);
    // Starts with fixture on clock and signs in the two customers the tests'
    // own fixtures give: Ann ("ann@quolm.test", "ann-secret") and Bob
    // ("bob@quolm.test", "bob-secret"). On failure error says which step
    // failed.
    bool startSignedIn(const QByteArray &fixture, const Clock &clock, QString *ann, QString *bob,
                       QString *error);

private:
    Answer sendRequest(const QByteArray &verb, QNetworkRequest request, const QByteArray &body);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<devserver::DemoData> m_data;
    std::unique_ptr<devserver::DevServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace quolm::test
