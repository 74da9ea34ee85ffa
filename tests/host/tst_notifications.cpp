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

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::host;

namespace {

const QString appName = QStringLiteral("Quolm Raruri");
const QString identifier = QStringLiteral("com.ruruzovided.client");
const QString notifyCommand = QStringLiteral("plugin:notification|notify");
const QString sendCommand = QStringLiteral("send_native_notification");
const QString actionEvent = QStringLiteral("plugin:notification|action");

QString extraError(const QString &detail) {
    return QStringLiteral("invalid args `extra` for command `plugin:notification|notify`: ") + detail;
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void sendNativeNotification_data();
    void sendNativeNotification();
    void serviceErrorTextPassesThrough_data();
    void serviceErrorTextPassesThrough();
    void bodyIsEscapedForAServerThatReadsMarkup_data();
    void bodyIsEscapedForAServerThatReadsMarkup();
    void unansweredCapabilitiesPostNothing();
    void clickOnOwnNotificationDeliversItsData();
    void notify_data();
    void notify();
    void notifyClickReachesTheMainWindowOnly();
    void notifyWithoutAServiceIsUnreachable();
    void permissionFollowsTheServer();
    void permissionCommandsFollowTheServer();
    void platformServicesPostUnderTheGivenIdentity();

private:
    CommandResult send(const QString &title, const QString &body, const QString &caller = labels::main) {
        return test::awaitTask(
            m_bus.invoke(caller, QStringLiteral("send_native_notification"),
                         QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}}));
    }
    // A missing `extra` is left out of the arguments altogether.
    CommandResult notifyCall(const QString &title, const QString &body, const QJsonValue &extra,
                             const QString &caller = labels::main) {
        QJsonObject args{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
        if (!extra.isUndefined())
            args.insert(QStringLiteral("extra"), extra);
        return test::awaitTask(m_bus.invoke(caller, notifyCommand, args));
    }
    CommandResult post(const QString &command, const QString &title, const QString &body) {
        return command == notifyCommand ? notifyCall(title, body, QJsonObject{{QStringLiteral("kind"), 1}})
                                        : send(title, body);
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
    forwardNotificationClicks(m_bus, *m_serviceOwner);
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

void TestNotifications::serviceErrorTextPassesThrough_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("send_native_notification") << sendCommand;
    QTest::newRow("notify") << notifyCommand;
}

void TestNotifications::serviceErrorTextPassesThrough() {
    QFETCH(QString, command);
    m_server.failWith(QStringLiteral("Too many notifications from this sender"));
    const CommandResult result = post(command, QStringLiteral("Hi"), QStringLiteral("x"));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Too many notifications from this sender"));
}

void TestNotifications::bodyIsEscapedForAServerThatReadsMarkup_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("delivered");

    const QStringList plain{QStringLiteral("body"), QStringLiteral("actions")};
    const QStringList markup{QStringLiteral("actions"), QStringLiteral("body"),
                             QStringLiteral("body-markup")};
    const QString bold = QStringLiteral("<b>x</b>");
    const QString image = QStringLiteral("<img src=\"file:///etc/passwd\">");
    const QString ampersand = QStringLiteral("a & b");
    QTest::newRow("markup server, bold")
        << sendCommand << markup << bold << QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
    QTest::newRow("markup server, image")
        << sendCommand << markup << image << QStringLiteral("&lt;img src=&quot;file:///etc/passwd&quot;&gt;");
    QTest::newRow("markup server, ampersand")
        << sendCommand << markup << ampersand << QStringLiteral("a &amp; b");
    QTest::newRow("markup server, already an entity")
        << sendCommand << markup << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
    QTest::newRow("plain server, bold") << sendCommand << plain << bold << bold;
    QTest::newRow("plain server, image") << sendCommand << plain << image << image;
    QTest::newRow("plain server, ampersand") << sendCommand << plain << ampersand << ampersand;
    QTest::newRow("no capabilities at all") << sendCommand << QStringList{} << bold << bold;
    const QString tom = QStringLiteral("Tom & Jerry <b>");
    QTest::newRow("notify, markup server")
        << notifyCommand << markup << tom << QStringLiteral("Tom &amp; Jerry &lt;b&gt;");
    QTest::newRow("notify, plain server") << notifyCommand << plain << tom << tom;
}

void TestNotifications::bodyIsEscapedForAServerThatReadsMarkup() {
    QFETCH(QString, command);
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    QFETCH(QString, delivered);

    m_server.setCapabilities(capabilities);
    const qsizetype before = m_server.posted().size();
    const QString title = QStringLiteral("<i>Dana</i> & co");
    const CommandResult result = post(command, title, body);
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

void TestNotifications::notify_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QJsonValue>("extra"); // undefined: left out
    QTest::addColumn<QString>("error");    // empty: posted as given

    const QString main = labels::main;
    const QString invalid = QStringLiteral("INVALID_NOTIFICATION");
    const QString mainRequired = QStringLiteral("MAIN_WINDOW_REQUIRED");
    const QJsonValue order(QJsonObject{{QStringLiteral("kind"), QStringLiteral("order-message")},
                                       {QStringLiteral("serviceOrderId"), QStringLiteral("o-17")},
                                       {QStringLiteral("channel"), QStringLiteral("team")}});
    const QJsonValue missing(QJsonValue::Undefined);
    const QString hi = QStringLiteral("Hi");
    const QString x = QStringLiteral("x");

    QTest::newRow("from main, spaces kept")
        << main << QStringLiteral("  New team message ")
        << QStringLiteral(" Order #1042 \u00b7 Dana sent you a new message.\n") << order << QString();
    QTest::newRow("empty object is still data") << main << hi << x << QJsonValue(QJsonObject{}) << QString();
    QTest::newRow("from the captions window") << labels::voiceCaptions << hi << x << order << mainRequired;
    QTest::newRow("from the controls window") << labels::voiceControls << hi << x << order << mainRequired;
    QTest::newRow("caller is checked before the text")
        << labels::voiceCaptions << QStringLiteral("  ") << x << order << mainRequired;
    QTest::newRow("title of spaces") << main << QStringLiteral("   ") << x << order << invalid;
    QTest::newRow("empty title") << main << QString() << x << order << invalid;
    QTest::newRow("body of an ideographic space")
        << main << hi << QStringLiteral("\u3000") << order << invalid;
    QTest::newRow("extra as a string")
        << main << hi << x << QJsonValue(QStringLiteral("{\"kind\":\"order-message\"}"))
        << extraError(QStringLiteral("invalid type: a string, expected an object"));
    QTest::newRow("extra as an array")
        << main << hi << x << QJsonValue(QJsonArray{order})
        << extraError(QStringLiteral("invalid type: an array, expected an object"));
    QTest::newRow("extra missing") << main << hi << x << missing
                                   << extraError(QStringLiteral("missing required key extra"));
    QTest::newRow("extra null") << main << hi << x << QJsonValue(QJsonValue::Null)
                                << extraError(QStringLiteral("invalid type: null, expected an object"));
    QTest::newRow("decoding comes before the caller check")
        << labels::voiceCaptions << hi << x << missing
        << extraError(QStringLiteral("missing required key extra"));
}

void TestNotifications::notify() {
    QFETCH(QString, caller);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QJsonValue, extra);
    QFETCH(QString, error);

    const qsizetype before = m_server.posted().size();
    const CommandResult result = notifyCall(title, body, extra, caller);
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(m_server.posted().size(), before);
        return;
    }
    QCOMPARE(result.value, QJsonValue(QJsonValue::Null));
    QCOMPARE(m_server.posted().size(), before + 1);
    const test::FakeNotificationServer::Posted &posted = m_server.posted().last();
    QCOMPARE(posted.summary, title);
    QCOMPARE(posted.body, body);
    QCOMPARE(posted.appName, appName);
    QCOMPARE(posted.hints.value(QStringLiteral("desktop-entry")).toString(), identifier);
    // The invisible default action is what makes a click come back.
    QCOMPARE(posted.actions, (QStringList{QStringLiteral("default"), QString()}));
}

void TestNotifications::notifyClickReachesTheMainWindowOnly() {
    QSignalSpy events(&m_bus, &HostChannel::eventEmitted);
    const QJsonObject order{{QStringLiteral("kind"), QStringLiteral("order-message")},
                            {QStringLiteral("serviceOrderId"), QStringLiteral("o-17")},
                            {QStringLiteral("channel"), QStringLiteral("support")},
                            {QStringLiteral("nested"), QJsonObject{{QStringLiteral("n"), 2.5}}}};
    const QJsonObject support{{QStringLiteral("kind"), QStringLiteral("support-message")},
                              {QStringLiteral("supportConversationId"), QStringLiteral("c-4")}};

    QVERIFY(notifyCall(QStringLiteral("Order"), QStringLiteral("x"), order).ok);
    const uint orderId = m_server.posted().last().id;
    QVERIFY(send(QStringLiteral("Plain"), QStringLiteral("x")).ok);
    const uint plainId = m_server.posted().last().id;
    QVERIFY(notifyCall(QStringLiteral("Support"), QStringLiteral("x"), support).ok);
    const uint supportId = m_server.posted().last().id;
    QVERIFY(orderId != 0 && plainId != 0 && supportId != 0);

    m_server.invokeAction(orderId, QStringLiteral("default"));
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.takeFirst(), (QList<QVariant>{labels::main, actionEvent, QJsonValue(order)}));

    // A plain notification and a button we never offered bring nothing; the
    // click that follows proves they were seen, as signals arrive in order.
    m_server.invokeAction(plainId, QStringLiteral("default"));
    m_server.invokeAction(orderId, QStringLiteral("reply"));
    m_server.invokeAction(supportId, QStringLiteral("default"));
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.takeFirst(), (QList<QVariant>{labels::main, actionEvent, QJsonValue(support)}));
    QTest::qWait(0);
    QCOMPARE(events.size(), 0);
}

void TestNotifications::notifyWithoutAServiceIsUnreachable() {
    CommandBus bare;
    registerNotificationCommands(bare, nullptr);
    const QJsonObject text{{QStringLiteral("title"), QStringLiteral("Hi")},
                           {QStringLiteral("body"), QStringLiteral("x")}};
    QJsonObject withExtra = text;
    withExtra.insert(QStringLiteral("extra"),
                     QJsonObject{{QStringLiteral("kind"), QStringLiteral("order-update")}});

    const CommandResult sent = test::awaitTask(bare.invoke(labels::main, sendCommand, text));
    const CommandResult notified = test::awaitTask(bare.invoke(labels::main, notifyCommand, withExtra));
    QVERIFY(!notified.ok);
    QCOMPARE(notified.error, QStringLiteral("the desktop notification service is not reachable"));
    QCOMPARE(notified.error, sent.error);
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
