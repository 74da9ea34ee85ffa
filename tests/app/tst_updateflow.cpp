// A person in the About & updates panel, inside the Host: the panel reaches
// the Host's updater through the bridge and the updater commands, and the
// updater talks to the stand-in update service hosted in the test. Check,
// install with the progress bar, restart into the new version.

#include "DevServerHarness.h"
#include "ReleaseFixture.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "host/ShellCommands.h"
#include "host/UpdaterCommands.h"
#include "native/updater/DesktopUpdater.h"
#include "ui/core/AboutUpdatesPanel.h"
#include "ui/core/BusyState.h"
#include "ui/core/HostBridge.h"
#include "ui/core/HostUpdater.h"
#include "ui/core/Preferences.h"
#include "ui/core/i18n/CurrentLanguage.h"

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

private Q_SLOTS:
    void checkInstallAndRestartFromThePanel() {
        QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") +
                   QStringLiteral("/devserver/fixtures/demo.json"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        test::DevServerHarness harness;
        QString error;
        QVERIFY2(harness.start(demo.readAll(), &error), qPrintable(error));
        QTemporaryDir dir;
        test::ReleaseFixture release;
        QString problem = release.create(dir.filePath(QStringLiteral("work")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem =
            release.offer(harness.server(), release.archive(),
                          release.sign(release.archive(), test::ReleaseFixture::developmentKey()).fileText());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The Host: its updater behind the commands of the main window.
        int quits = 0;
        updater::DesktopUpdaterSetup setup =
            release.updaterSetup(harness.baseUrl(), dir.filePath(QStringLiteral("downloads")));
        setup.quit = [&quits] { ++quits; };
        updater::DesktopUpdater desktop(std::move(setup));
        host::CommandBus bus;
        host::BackgroundState background;
        host::registerShellCommands(bus, background);
        host::registerUpdaterCommands(bus, &desktop);

        // The UI layer of the main window.
        ui::HostBridge bridge(&bus, QStringLiteral("main"));
        ui::HostUpdater updater(bridge);
        ui::Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
        ui::CurrentLanguage language(preferences);
        language.start();
        ui::BusyState busy;
        QCoreApplication::setApplicationVersion(QStringLiteral("0.4.3"));
        ui::AboutUpdatesPanel panel(bridge, &updater, busy, language);
        QString asked;
        panel.setConfirm([&asked](const QString &text) {
            asked = text;
            return true;
        });
        panel.show();

        auto *check = panel.findChild<QPushButton *>(QStringLiteral("aboutUpdatesCheck"));
        auto *status = panel.findChild<QLabel *>(QStringLiteral("aboutUpdatesStatus"));
        QVERIFY(check && status);
        check->click();
        QTRY_COMPARE(status->text(), QStringLiteral("An update is available."));

        auto *install = panel.findChild<QPushButton *>(QStringLiteral("aboutUpdatesInstall"));
        auto *bar = panel.findChild<QProgressBar *>(QStringLiteral("aboutUpdatesProgressBar"));
        QVERIFY(install && bar);
        QVERIFY(install->isEnabled());
        install->click();
        QCOMPARE(asked,
                 QStringLiteral("The app will restart after updating. Save your current work. Continue?"));
        QTRY_COMPARE(quits, 1);
        QCOMPARE(bar->value(), 100);
        QCOMPARE(release.current(), QFileInfo(release.root() + QStringLiteral("/0.4.4")).absoluteFilePath());
        QTRY_VERIFY(QFileInfo::exists(release.startedMarker()));
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
