// A person in the About & updates panel, inside the Host: the panel reaches
// the Host's updater through the bridge and the updater commands, and the
// updater talks to the stand-in update service hosted in the test. Check,
// install with the progress bar, restart into the new version; an older
// signed release offered as a newer one is not installed.

#include "DevServer.h"
#include "DevServerHarness.h"
#include "ReleaseFixture.h"
#include "UpdateRelease.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "host/ShellCommands.h"
#include "host/UpdaterCommands.h"
#include "native/updater/DesktopUpdater.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/settings/AboutUpdatesPanel.h"
#include "ui/settings/HostUpdater.h"
#include "ui/shell/BusyState.h"

#include <quolm/BuildConfig.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;

class TestUpdateFlow : public QObject {
    Q_OBJECT

private:
    // The stand-in update service, the Host's updater behind the commands
    // of the main window, and the About & updates panel on its bridge.
    struct Rig {
        test::DevServerHarness harness;
        QTemporaryDir dir;
        test::ReleaseFixture release;
        int quits = 0;
        std::unique_ptr<updater::DesktopUpdater> desktop;
        host::CommandBus bus;
        host::BackgroundState background;
        std::unique_ptr<ui::HostBridge> bridge;
        std::unique_ptr<ui::HostUpdater> updater;
        std::unique_ptr<ui::Preferences> preferences;
        std::unique_ptr<ui::CurrentLanguage> language;
        ui::BusyState busy;
        std::unique_ptr<ui::AboutUpdatesPanel> panel;
        QString asked;
    };

    // Offers the fixture's 0.4.4 release, signed as such, in the service's
    // mode, and shows the panel.
    static void startRig(Rig &rig, const QString &mode) {
        QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") +
                   QStringLiteral("/devserver/fixtures/demo.json"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(rig.harness.start(demo.readAll(), &error), qPrintable(error));
        QString problem = rig.release.create(rig.dir.filePath(QStringLiteral("work")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = rig.release.offer(
            rig.harness.server(), rig.release.archive(),
            rig.release.sign(rig.release.archive(), test::ReleaseFixture::developmentKey()).fileText());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(rig.harness.server().updates().setMode(*devserver::UpdateRelease::modeFromName(mode)));

        updater::DesktopUpdaterSetup setup =
            rig.release.updaterSetup(rig.harness.baseUrl(), rig.dir.filePath(QStringLiteral("downloads")));
        setup.quit = [&rig] { ++rig.quits; };
        rig.desktop = std::make_unique<updater::DesktopUpdater>(std::move(setup));
        host::registerShellCommands(rig.bus, rig.background);
        host::registerUpdaterCommands(rig.bus, rig.desktop.get());

        rig.bridge = std::make_unique<ui::HostBridge>(&rig.bus, QStringLiteral("main"));
        rig.updater = std::make_unique<ui::HostUpdater>(*rig.bridge);
        rig.preferences =
            std::make_unique<ui::Preferences>(rig.dir.filePath(QStringLiteral("preferences.ini")));
        rig.language = std::make_unique<ui::CurrentLanguage>(*rig.preferences);
        rig.language->start();
        QCoreApplication::setApplicationVersion(QStringLiteral("0.4.3"));
        rig.panel =
            std::make_unique<ui::AboutUpdatesPanel>(*rig.bridge, rig.updater.get(), rig.busy, *rig.language);
        rig.panel->setConfirm([&rig](const QString &text) {
            rig.asked = text;
            return true;
        });
        rig.panel->show();
    }

    // What a person does: "Check updates", sees the offer, "Download and
    // install".
    static void checkAndInstall(Rig &rig) {
        auto *check = rig.panel->findChild<QPushButton *>(QStringLiteral("aboutUpdatesCheck"));
        auto *status = rig.panel->findChild<QLabel *>(QStringLiteral("aboutUpdatesStatus"));
        QVERIFY(check && status);
        check->click();
        QTRY_COMPARE(status->text(), QStringLiteral("An update is available."));
        auto *install = rig.panel->findChild<QPushButton *>(QStringLiteral("aboutUpdatesInstall"));
        QVERIFY(install);
        QVERIFY(install->isEnabled());
        install->click();
    }

private Q_SLOTS:
    void checkInstallAndRestartFromThePanel() {
        Rig rig;
        startRig(rig, QStringLiteral("good"));
        if (QTest::currentTestFailed())
            return;
        checkAndInstall(rig);
        if (QTest::currentTestFailed())
            return;
        auto *bar = rig.panel->findChild<QProgressBar *>(QStringLiteral("aboutUpdatesProgressBar"));
        QVERIFY(bar);
        QCOMPARE(rig.asked,
                 QStringLiteral("The app will restart after updating. Save your current work. Continue?"));
        QTRY_COMPARE(rig.quits, 1);
        QCOMPARE(bar->value(), 100);
        QCOMPARE(rig.release.current(),
                 QFileInfo(rig.release.root() + QStringLiteral("/0.4.4")).absoluteFilePath());
        QTRY_VERIFY(QFileInfo::exists(rig.release.startedMarker()));
    }

    void anOlderReleaseUnderANewerVersionIsNotInstalled() {
        // The service offers the signed 0.4.4 archive as 0.4.5.
        Rig rig;
        startRig(rig, QStringLiteral("relabelled"));
        if (QTest::currentTestFailed())
            return;
        checkAndInstall(rig);
        if (QTest::currentTestFailed())
            return;
        auto *status = rig.panel->findChild<QLabel *>(QStringLiteral("aboutUpdatesStatus"));
        QTRY_COMPARE(status->text(),
                     QStringLiteral("Update verification or installation did not finish. Your "
                                    "current version is still available."));
        QCOMPARE(rig.quits, 0);
        QCOMPARE(rig.release.current(),
                 QFileInfo(rig.release.root() + QStringLiteral("/0.4.3")).absoluteFilePath());
        QVERIFY(!QFileInfo::exists(rig.release.root() + QStringLiteral("/0.4.5")));
        QVERIFY(!QFileInfo::exists(rig.release.startedMarker()));
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
