// The updater as the main window reaches it inside the Host: the UI layer's
// HostUpdater over a real bridge and command bus, with the updater commands
// in front of a scripted updater.

#include "common/Failure.h"
#include "common/UpdaterJson.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/UpdaterCommands.h"
#include "support/FailureOf.h"
#include "support/FakeUpdater.h"
#include "ui/core/HostBridge.h"
#include "ui/settings/HostUpdater.h"

#include <QTest>

using namespace quolm;
using test::FakeUpdater;
using Kind = UpdateDownloadEvent::Kind;

namespace {

UpdateDownloadEvent started(std::optional<quint64> length) {
    UpdateDownloadEvent event;
    event.kind = Kind::Started;
    event.contentLength = length;
    return event;
}

UpdateDownloadEvent progress(quint64 chunk) {
    UpdateDownloadEvent event;
    event.kind = Kind::Progress;
    event.chunkLength = chunk;
    return event;
}

} // namespace

class TestHostUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_updater = std::make_unique<FakeUpdater>();
        m_bus = std::make_unique<host::CommandBus>();
        host::registerUpdaterCommands(*m_bus, m_updater.get());
        m_bridge = std::make_unique<ui::HostBridge>(m_bus.get(), QStringLiteral("main"));
        m_host = std::make_unique<ui::HostUpdater>(*m_bridge);
    }

    void checkCarriesTheRelease() {
        m_updater->checkAnswers = {
            {FakeUpdater::makeUpdate(7, QStringLiteral("0.4.4"), QStringLiteral("Notes")), {}},
            {std::nullopt, {}},
            {std::nullopt, QStringLiteral("UPDATE_SIGNATURE_INVALID")}};
        const std::optional<UpdateHandle> found = test::awaitTask(m_host->check());
        QVERIFY(found);
        QCOMPARE(found->id, 7u);
        QCOMPARE(found->version, QStringLiteral("0.4.4"));
        QCOMPARE(found->body, QStringLiteral("Notes"));
        QVERIFY(!test::awaitTask(m_host->check()));
        try {
            test::awaitTask(m_host->check());
            QFAIL("a failed check answered");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("UPDATE_SIGNATURE_INVALID"));
        }
    }

    // Progress reaches the caller in order, whether or not the server told
    // the length, and the events of another download are not its own.
    void downloadReportsItsOwnProgress() {
        m_updater->downloadEvents = {started(std::nullopt), progress(10), progress(5)};
        QList<UpdateDownloadEvent> seen;
        QCOMPARE(test::failureCodeOf(
                     m_host->download(3, [&seen](const UpdateDownloadEvent &event) { seen.append(event); })),
                 QString());
        QCOMPARE(seen.size(), 3);
        QVERIFY(!seen[0].contentLength);
        QCOMPARE(seen[1].chunkLength, 10u);
        QCOMPARE(seen[2].chunkLength, 5u);

        m_updater->downloadEvents = {started(42)};
        seen.clear();
        QCOMPARE(test::failureCodeOf(
                     m_host->download(4, [&seen](const UpdateDownloadEvent &event) { seen.append(event); })),
                 QString());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].contentLength, std::optional<quint64>(42));

        // Someone else's release.
        QVERIFY(!UpdaterJson::decodeDownloadEvent(
            4,
            QJsonObject{{QStringLiteral("rid"), 5}, {QStringLiteral("event"), QStringLiteral("Started")}}));
        QVERIFY(!UpdaterJson::decodeDownloadEvent(
            4, QJsonObject{{QStringLiteral("rid"), 4}, {QStringLiteral("event"), QStringLiteral("Other")}}));
    }

    void callsReachTheUpdater() {
        m_updater->installFailure = QStringLiteral("UPDATE_INSTALL_UNSUPPORTED");
        QCOMPARE(test::failureCodeOf(m_host->install(9)), QStringLiteral("UPDATE_INSTALL_UNSUPPORTED"));
        QCOMPARE(test::failureCodeOf(m_host->close(9)), QString());
        QCOMPARE(test::failureCodeOf(m_host->restart()), QString());
        QCOMPARE(m_updater->calls, (QStringList{QStringLiteral("install:9"), QStringLiteral("close:9"),
                                                QStringLiteral("restart")}));
    }

    void onlyTheMainWindowAndWellFormedCalls_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("error");

        const QJsonObject one{{QStringLiteral("rid"), 1}};
        QTest::newRow("overlay checks") << "voice-captions"
                                        << "plugin:updater|check" << QJsonObject{} << "MAIN_WINDOW_REQUIRED";
        QTest::newRow("overlay restarts")
            << "voice-controls"
            << "plugin:process|restart" << QJsonObject{} << "MAIN_WINDOW_REQUIRED";
        QTest::newRow("no release id") << "main"
                                       << "plugin:updater|install" << QJsonObject{} << "invalid args";
        QTest::newRow("text release id")
            << "main"
            << "plugin:updater|install" << QJsonObject{{QStringLiteral("rid"), QStringLiteral("1")}}
            << "invalid args";
        QTest::newRow("fractional release id")
            << "main"
            << "plugin:updater|close" << QJsonObject{{QStringLiteral("rid"), 1.5}} << "invalid args";
        QTest::newRow("zero release id")
            << "main"
            << "plugin:updater|download" << QJsonObject{{QStringLiteral("rid"), 0}} << "invalid args";
        QTest::newRow("fine") << "main"
                              << "plugin:updater|close" << one << "";
    }

    void onlyTheMainWindowAndWellFormedCalls() {
        QFETCH(QString, caller);
        QFETCH(QString, command);
        QFETCH(QJsonObject, args);
        QFETCH(QString, error);
        const CommandResult result = test::awaitTask(m_bus->invoke(caller, command, args));
        if (error.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.error));
            return;
        }
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        QVERIFY(m_updater->calls.isEmpty());
    }

    void withoutAnUpdaterEveryCallFails() {
        host::CommandBus bare;
        host::registerUpdaterCommands(bare, nullptr);
        ui::HostBridge bridge(&bare, QStringLiteral("main"));
        ui::HostUpdater updater(bridge);
        try {
            test::awaitTask(updater.check());
            QFAIL("a check without an updater answered");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("UPDATER_UNAVAILABLE"));
        }
        QCOMPARE(test::failureCodeOf(updater.restart()), QStringLiteral("UPDATER_UNAVAILABLE"));
    }

private:
    std::unique_ptr<FakeUpdater> m_updater;
    std::unique_ptr<host::CommandBus> m_bus;
    std::unique_ptr<ui::HostBridge> m_bridge;
    std::unique_ptr<ui::HostUpdater> m_host;
};

QTEST_GUILESS_MAIN(TestHostUpdater)
#include "tst_hostupdater.moc"
