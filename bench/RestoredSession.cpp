/*
 * Prepares a signed-in client environment and checks that client runs keep it usable. start()
 * brings up a keyring, then the services in the keyring's environment, signs in over HTTP and puts
 * the refresh token where the client looks for it; it has to succeed before the other methods are
 * of use. Around a client run the caller reads storedToken() first and passes it to checkRotated()
 * afterwards. Keyring and network calls are asynchronous underneath and are made to block by
 * nested event loops, so the failures surface as exceptions.
 */
#include "RestoredSession.h"

#include "BenchError.h"
#include "common/Failure.h"
#include "platform/CredentialStore.h"
#include "ui/core/Preferences.h"
#include "ui/settings/DeviceSettings.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <optional>

namespace quolm::bench {
namespace {

using platform::CredentialStore;

// The port here has to agree with servicesPort, which the services are started on.
const QString servicesOrigin = QStringLiteral("http://127.0.0.1:8787");
// Where the client's vault keeps the refresh token within its service.
const QString tokenAccount = QStringLiteral("refresh-token");
// The limit for one HTTP reply, 30 s.
constexpr int stepMs = 30000;

// Runs a task to its end on a nested event loop.
template <typename T> T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    bool done = false;
    QString failure;
    // The coroutine refers to this lambda's captures, so the lambda, the loop and the variables
    // all have to outlive it; they do, since the function does not go on until done is set.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = currentFailureCode();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    // A task that finishes without suspending has called quit() before the loop runs, which has no
    // effect; entering exec() then would wait for good.
    if (!done)
        loop.exec();
    if (!result)
        throw BenchError(QStringLiteral("keyring: ") + failure);
    return *result;
}

// Whether the measured windows go to the X display (Qt's xcb platform).
bool onX11() {
    // Unset counts as X11. A value such as "wayland" or "offscreen" does not.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.isEmpty() || platform.startsWith("xcb");
}

// Waits for a reply; its body, or a BenchError that says what failed.
QByteArray awaitReply(QNetworkReply &reply, const QString &what) {
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bound to the loop, so the timer's call is dropped if the reply comes first and the loop is
    // gone.
    QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
    if (!reply.isFinished())
        loop.exec();
    const QByteArray answer = reply.readAll();
    // A reply that ran out of time may still report NoError, so being unfinished is tested
    // separately. The body is added to the message because it may hold the server's reason.
    if (!reply.isFinished() || reply.error() != QNetworkReply::NoError)
        throw BenchError(what + QStringLiteral(" failed: ") + reply.errorString() + QStringLiteral(" ") +
                         QString::fromUtf8(answer));
    return answer;
}

} // namespace

// m_platform is built from m_config, so m_config has to stay declared before it.
RestoredSession::RestoredSession()
    : m_config(host::HostConfig::fromBuild())
    , m_platform({m_config.productName, m_config.identifier}) {}

// The services go first: they run in the keyring's environment and log into its home.
RestoredSession::~RestoredSession() {
    m_services.stop();
    m_keyring.stop();
}

void RestoredSession::start(const QString &devserver) {
    // The services are on the loopback address, so a proxy set on the machine must not get in
    // between.
    m_network.setProxy(QNetworkProxy::NoProxy);
    const QString keyringProblem = m_keyring.start();
    if (!keyringProblem.isEmpty())
        throw BenchError(QStringLiteral("keyring: ") + keyringProblem);
    // Available only once the keyring has started; the services, the preference file and the
    // measured programs all build on it.
    m_env = m_keyring.environment();
    // Nobody reads the services' log while the clients run: it goes to a
    // file, so a full pipe can never stall them.
    const QString servicesProblem =
        m_services.start(devserver, servicesPort, {}, m_env,
                         m_env.value(QStringLiteral("HOME")) + QStringLiteral("/devserver.log"));
    if (!servicesProblem.isEmpty())
        throw BenchError(servicesProblem);
    // Signing in needs the running services and storing needs the running keyring, so this cannot
    // move up.
    storeToken(signInForToken());
    enableBackgroundRun();
    // Without an X display the tray text stays empty, and callers can tell from that.
    if (display()) {
        m_tray = QString::fromStdString(m_display.ensureTray());
        if (m_tray.isEmpty())
            throw BenchError(QStringLiteral("cannot announce a notification area on the X display"));
    }
}

// An open display is not enough: with another Qt platform selected, the measured windows would not
// be on it, so null is returned and the X steps are skipped.
test::X11BenchDisplay *RestoredSession::display() {
    return m_display.isOpen() && onX11() ? &m_display : nullptr;
}

QString RestoredSession::signInForToken() {
    QNetworkRequest request(QUrl(servicesOrigin + QStringLiteral("/api/v1/auth/password")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("username"), QStringLiteral("demo@quolm.test")},
                           {QStringLiteral("password"), QStringLiteral("demo-password")},
                           {QStringLiteral("clientType"), QStringLiteral("raruri")}};
    // The caller owns a reply from QNetworkAccessManager; the pointer frees it on the error paths
    // too.
    std::unique_ptr<QNetworkReply> reply(
        m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    const QByteArray answer = awaitReply(*reply, QStringLiteral("signing in to the services"));
    const QString token =
        QJsonDocument::fromJson(answer).object().value(QStringLiteral("refreshToken")).toString();
    // An answer that is not JSON or lacks the field also ends up here, as an empty string.
    if (token.isEmpty())
        throw BenchError(QStringLiteral("signing in to the services gave no refresh token: ") +
                         QString::fromUtf8(answer));
    return token;
}

// A body that is not a JSON object gives an empty object; a failed request throws.
QJsonObject RestoredSession::devGet(const QString &pathAndQuery) {
    std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest(QUrl(servicesOrigin + pathAndQuery))));
    return QJsonDocument::fromJson(awaitReply(*reply, QStringLiteral("GET ") + pathAndQuery)).object();
}

QString RestoredSession::storedToken() {
    const CredentialStore::ReadResult read =
        finish(m_platform.credentials().read(m_config.credentialService, tokenAccount));
    // Any outcome but Done, a missing entry included, ends the run: without a token no client can
    // restore the session.
    if (read.outcome != CredentialStore::Outcome::Done)
        throw BenchError(QStringLiteral("no refresh token in the keyring (service \"%1\", account \"%2\")")
                             .arg(m_config.credentialService, tokenAccount));
    return QString::fromUtf8(read.secret);
}

void RestoredSession::storeToken(const QString &token) {
    // Stored as the client's vault stores it: UTF-8 bytes under its service
    // and account, through the same credential store.
    const CredentialStore::Outcome outcome =
        finish(m_platform.credentials().write(m_config.credentialService, tokenAccount, token.toUtf8()));
    if (outcome != CredentialStore::Outcome::Done)
        throw BenchError(QStringLiteral("cannot store the refresh token in the keyring"));
    // Read back at once, so a keyring that loses or alters the token is reported here and not
    // later as a client that fails to sign in.
    if (storedToken() != token)
        throw BenchError(QStringLiteral("the keyring does not give back the stored refresh token"));
}

void RestoredSession::enableBackgroundRun() {
    // The client's preference file under the temporary home, where its
    // QStandardPaths::AppConfigLocation points.
    const QString path = m_env.value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') +
                         m_config.company + QLatin1Char('/') + m_config.productName +
                         QStringLiteral("/preferences.ini");
    // The home is new, so the directory may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ui::Preferences(path).setValue(ui::DeviceSettings::backgroundRunKey, QStringLiteral("1"));
}

// The token in before has to be read ahead of the client run. If the keyring holds A before and
// still A afterwards, the run is refused; any other stored token passes, and a missing one already
// throws in storedToken().
void RestoredSession::checkRotated(const QString &before, const QString &runName) {
    if (storedToken() == before)
        throw BenchError(
            QStringLiteral("quolm-raruri ") + runName +
            QStringLiteral(": the refresh token in the keyring did not change; the client did not "
                           "restore the session or did not keep the rotated token"));
}

} // namespace quolm::bench
