// Native notifications through the desktop notification service, here the
// fake server on this test's private session bus.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/NotificationCommands.h"
#include "platform/PlatformServices.h"
#include "platform/linux/DBusNotificationService.h"
#include "support/FakeNotificationServer.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::host;

namespace {

const QString appName = QStringLiteral("Quolm Raruri");
const QString identifier = QStringLiteral("com.ruruzovided.client");

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void sendNativeNotification_data();
    void sendNativeNotification();
    void serviceErrorTextPassesThrough();
    void bodyIsEscapedForAServerThatReadsMarkup_data();
    void bodyIsEscapedForAServerThatReadsMarkup();
    void unansweredCapabilitiesPostNothing();
    void clickOnOwnNotificationDeliversItsData();
    void permissionFollowsTheServer();
    void permissionCommandsFollowTheServer();
    void platformServicesPostUnderTheGivenIdentity();

private:
    CommandResult send(const QString &title, const QString &body, const QString &caller = labels::main) {
        return test::awaitTask(
            m_bus.invoke(caller, QStringLiteral("send_native_notification"),
                         QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}}));
    }
    uint postWithData(const QString &title, const QJsonValue &data) {
        const qsizetype before = m_server.posted().size();
        test::awaitTask(service().post(title, QStringLiteral("body"), data));
        return m_server.posted().size() == before + 1 ? m_server.posted().last().id : 0;
    }

    test::FakeNotificationServer m_server;
    // Made once the server holds its name, as at a desktop where the
    // notification server runs before any application.
    std::unique_ptr<platform::DBusNotificationService> m_serviceOwner;
    platform::DBusNotificationService &service() { return *m_serviceOwner; }
    CommandBus m_bus;
};

void TestNotifications::initTestCase() {
    QVERIFY2(m_server.registerOnSessionBus(), "run this test under dbus-run-session");
    m_serviceOwner = std::make_unique<platform::DBusNotificationService>(appName, identifier);
    registerNotificationCommands(m_bus, m_serviceOwner.get());
}

void TestNotifications::init() {
    m_server.failWith(QString());
    m_server.failCapabilitiesWith(QString());
    m_server.setCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
}

void TestNotifications::sendNativeNotification_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error"); // empty: posted as given

    const QString main = labels::main;
    const QString invalid = QStringLiteral("INVALID_NOTIFICATION");
    QTest::newRow("spaces kept") << main << QStringLiteral("  Hi ") << QStringLiteral("x") << QString();
    QTest::newRow("any window") << labels::voiceCaptions << QStringLiteral("Hi") << QStringLiteral("x")
                                << QString();
    QTest::newRow("wide and no-break spaces kept")
        << main << QStringLiteral("\u3000Hi\u00a0") << QStringLiteral(" line\nline ") << QString();
    QTest::newRow("zero-width space is text")
        << main << QStringLiteral("\u200b") << QStringLiteral("x") << QString();
    QTest::newRow("long text") << main << QString(20000, QLatin1Char('t')) << QString(50000, QLatin1Char('b'))
                               << QString();
    QTest::newRow("title of three spaces") << main << QStringLiteral("   ") << QStringLiteral("x") << invalid;
    QTest::newRow("empty title") << main << QString() << QStringLiteral("x") << invalid;
    QTest::newRow("body of spaces") << main << QStringLiteral("Hi") << QStringLiteral("  ") << invalid;
    QTest::newRow("ideographic space") << main << QStringLiteral("\u3000") << QStringLiteral("x") << invalid;
    QTest::newRow("no-break space") << main << QStringLiteral("Hi") << QStringLiteral("\u00a0") << invalid;
    QTest::newRow("controls and separators")
        << main << QStringLiteral("\t\n\v\f\r\u0085\u1680\u2003\u2028\u2029\u202f\u205f")
        << QStringLiteral("x") << invalid;
}

void TestNotifications::sendNativeNotification() {
    QFETCH(QString, caller);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, error);

    const qsizetype before = m_server.posted().size();
    const CommandResult result = send(title, body, caller);
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(m_server.posted().size(), before);
        return;
    }
    QCOMPARE(m_server.posted().size(), before + 1);
    const test::FakeNotificationServer::Posted &posted = m_server.posted().last();
    QCOMPARE(posted.summary, title);
    QCOMPARE(posted.body, body);
    QCOMPARE(posted.appName, appName);
    QCOMPARE(posted.hints.value(QStringLiteral("desktop-entry")).toString(), identifier);
    // A plain notification carries nothing a click could act on.
    QCOMPARE(posted.actions, QStringList{});
}

void TestNotifications::serviceErrorTextPassesThrough() {
    m_server.failWith(QStringLiteral("Too many notifications from this sender"));
    const CommandResult result = send(QStringLiteral("Hi"), QStringLiteral("x"));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Too many notifications from this sender"));
}

void TestNotifications::bodyIsEscapedForAServerThatReadsMarkup_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("delivered");

    const QStringList plain{QStringLiteral("body"), QStringLiteral("actions")};
    const QStringList markup{QStringLiteral("actions"), QStringLiteral("body"),
                             QStringLiteral("body-markup")};
    const QString bold = QStringLiteral("<b>x</b>");
    const QString image = QStringLiteral("<img src=\"file:///etc/passwd\">");
    const QString ampersand = QStringLiteral("a & b");
    QTest::newRow("markup server, bold") << markup << bold << QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
    QTest::newRow("markup server, image")
        << markup << image << QStringLiteral("&lt;img src=&quot;file:///etc/passwd&quot;&gt;");
    QTest::newRow("markup server, ampersand") << markup << ampersand << QStringLiteral("a &amp; b");
    QTest::newRow("markup server, already an entity")
        << markup << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
    QTest::newRow("plain server, bold") << plain << bold << bold;
    QTest::newRow("plain server, image") << plain << image << image;
    QTest::newRow("plain server, ampersand") << plain << ampersand << ampersand;
    QTest::newRow("no capabilities at all") << QStringList{} << bold << bold;
}

void TestNotifications::bodyIsEscapedForAServerThatReadsMarkup() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    QFETCH(QString, delivered);

    m_server.setCapabilities(capabilities);
    const qsizetype before = m_server.posted().size();
    const QString title = QStringLiteral("<i>Dana</i> & co");
    const CommandResult result = send(title, body);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(m_server.posted().size(), before + 1);
    QCOMPARE(m_server.posted().last().body, delivered);
    // The summary is plain text on every server: it goes as given.
    QCOMPARE(m_server.posted().last().summary, title);
}

void TestNotifications::unansweredCapabilitiesPostNothing() {
    // Without the server's answer the body cannot be made safe for it.
    m_server.failCapabilitiesWith(QStringLiteral("Capabilities unavailable"));
    const qsizetype before = m_server.posted().size();
    const CommandResult result = send(QStringLiteral("Hi"), QStringLiteral("<b>x</b>"));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Capabilities unavailable"));
    QCOMPARE(m_server.posted().size(), before);
}

void TestNotifications::clickOnOwnNotificationDeliversItsData() {
    QSignalSpy clicks(&service(), &platform::NotificationService::activated);
    const QJsonObject order{{QStringLiteral("kind"), QStringLiteral("order-message")},
                            {QStringLiteral("serviceOrderId"), QStringLiteral("o-17")},
                            {QStringLiteral("channel"), QStringLiteral("support")}};
    const QJsonObject support{{QStringLiteral("kind"), QStringLiteral("support-message")},
                              {QStringLiteral("supportConversationId"), QStringLiteral("c-4")}};
    const uint orderId = postWithData(QStringLiteral("order"), order);
    QVERIFY(orderId != 0);
    QCOMPARE(m_server.posted().last().actions, (QStringList{QStringLiteral("default"), QString()}));
    const uint supportId = postWithData(QStringLiteral("support"), support);
    QVERIFY(supportId != 0);

    m_server.invokeAction(orderId, QStringLiteral("default"));
    QTRY_COMPARE(clicks.size(), 1);
    QCOMPARE(clicks.takeFirst().at(0).toJsonValue(), QJsonValue(order));

    // None of these may be reported: another application's notification, a
    // button we never offered, and ours after the server closed it. Signals
    // arrive in order, so the click that follows proves they were seen.
    m_server.invokeAction(orderId + supportId + 100, QStringLiteral("default"));
    m_server.invokeAction(supportId, QStringLiteral("reply"));
    m_server.closeNotification(orderId, 2);
    m_server.invokeAction(orderId, QStringLiteral("default"));
    m_server.invokeAction(supportId, QStringLiteral("default"));
    QTRY_COMPARE(clicks.size(), 1);
    QCOMPARE(clicks.takeFirst().at(0).toJsonValue(), QJsonValue(support));
    QTest::qWait(0);
    QCOMPARE(clicks.size(), 0);
}

void TestNotifications::permissionFollowsTheServer() {
    QVERIFY(test::awaitTask(service().permissionGranted()));
    m_server.unregisterFromSessionBus();
    const bool withoutServer = test::awaitTask(service().permissionGranted());
    QVERIFY(m_server.registerOnSessionBus());
    QVERIFY(!withoutServer);
    QVERIFY(test::awaitTask(service().permissionGranted()));
}

void TestNotifications::permissionCommandsFollowTheServer() {
    const QString granted = QStringLiteral("plugin:notification|is_permission_granted");
    const QString request = QStringLiteral("plugin:notification|request_permission");
    const auto ask = [](CommandBus &bus, const QString &command, const QString &caller) {
        return test::awaitTask(bus.invoke(caller, command, QJsonObject{}));
    };

    // With the server present both say yes.
    const CommandResult isGranted = ask(m_bus, granted, labels::main);
    QVERIFY2(isGranted.ok, qPrintable(isGranted.error));
    QCOMPARE(isGranted.value, QJsonValue(true));
    const CommandResult requested = ask(m_bus, request, labels::main);
    QVERIFY2(requested.ok, qPrintable(requested.error));
    QCOMPARE(requested.value, QJsonValue(QStringLiteral("granted")));
    // The permission is a shell service of the main window only.
    for (const QString &command : {granted, request}) {
        const CommandResult fromOverlay = ask(m_bus, command, labels::voiceCaptions);
        QVERIFY(!fromOverlay.ok);
        QCOMPARE(fromOverlay.error, QStringLiteral("MAIN_WINDOW_REQUIRED"));
    }

    // A server that went away refuses; the commands answer rather than fail.
    m_server.unregisterFromSessionBus();
    const CommandResult goneGranted = ask(m_bus, granted, labels::main);
    const CommandResult goneRequested = ask(m_bus, request, labels::main);
    QVERIFY(m_server.registerOnSessionBus());
    QVERIFY(goneGranted.ok);
    QCOMPARE(goneGranted.value, QJsonValue(false));
    QVERIFY(goneRequested.ok);
    QCOMPARE(goneRequested.value, QJsonValue(QStringLiteral("denied")));

    // Without a notification service at all.
    CommandBus bare;
    registerNotificationCommands(bare, nullptr);
    QCOMPARE(ask(bare, granted, labels::main).value, QJsonValue(false));
    QCOMPARE(ask(bare, request, labels::main).value, QJsonValue(QStringLiteral("denied")));
}

void TestNotifications::platformServicesPostUnderTheGivenIdentity() {
    // The services the client runs with: the sender's name and the desktop
    // entry each come from their own part of the identity.
    const platform::PlatformServices services(
        {QStringLiteral("Other Product"), QStringLiteral("org.example.other")});
    const qsizetype before = m_server.posted().size();
    test::awaitTask(services.notifications().post(QStringLiteral("Hi"), QStringLiteral("x")));
    QCOMPARE(m_server.posted().size(), before + 1);
    const test::FakeNotificationServer::Posted &posted = m_server.posted().last();
    QCOMPARE(posted.appName, QStringLiteral("Other Product"));
    QCOMPARE(posted.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.example.other"));
}

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
