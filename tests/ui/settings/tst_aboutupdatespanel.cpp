#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "host/ShellCommands.h"
#include "support/FakeUpdater.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"
#include "ui/settings/AboutUpdatesPanel.h"
#include "ui/settings/AboutUpdatesText.h"
#include "ui/shell/BusyState.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quolm;
using namespace quolm::ui;
using Step = test::FakeUpdater::Step;
using Status = AboutUpdatesPanel::Status;
using Reason = AboutUpdatesPanel::Reason;
using Events = QList<UpdateDownloadEvent>;

Q_DECLARE_METATYPE(AboutUpdatesPanel::Status)
Q_DECLARE_METATYPE(AboutUpdatesPanel::Reason)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

UpdateDownloadEvent started(std::optional<quint64> length) {
    UpdateDownloadEvent event;
    event.kind = UpdateDownloadEvent::Kind::Started;
    event.contentLength = length;
    return event;
}

UpdateDownloadEvent chunk(quint64 length) {
    UpdateDownloadEvent event;
    event.kind = UpdateDownloadEvent::Kind::Progress;
    event.chunkLength = length;
    return event;
}

const QString availableText = QStringLiteral("An update is available.");
const QString voiceText = QStringLiteral("Leave voice before installing the update.");
const QString serviceText = QStringLiteral("Finish the current service or operation before updating.");
const QString transferText = QStringLiteral("Wait for the current transfer to finish before updating.");
const QString installFailedText = QStringLiteral(
    "Update verification or installation did not finish. Your current version is still available.");

// One panel with the Host's real command table behind its bridge, a
// scripted updater and the busy facts the shell would own.
struct Fixture {
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    host::CommandBus bus;
    host::BackgroundState background;
    HostBridge bridge;
    BusyState busy;
    test::FakeUpdater updater;
    QStringList asked;
    bool acceptConfirmation = true;
    std::unique_ptr<AboutUpdatesPanel> panel;

    explicit Fixture(bool insideHost = true, bool withUpdater = true)
        : bridge(insideHost ? &bus : nullptr, QStringLiteral("main")) {
        host::registerShellCommands(bus, background);
        language.start();
        panel = std::make_unique<AboutUpdatesPanel>(bridge, withUpdater ? &updater : nullptr, busy, language);
        panel->setConfirm([this](const QString &text) {
            asked << text;
            return acceptConfirmation;
        });
        panel->show();
    }

    template <typename T> T *find(const char *name) const {
        return panel->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *checkButton() const { return find<QPushButton>("aboutUpdatesCheck"); }
    QPushButton *installButton() const { return find<QPushButton>("aboutUpdatesInstall"); }
    QString shown(const char *name) const {
        QLabel *label = find<QLabel>(name);
        return label->isVisible() ? label->text() : QString();
    }

    // Checks and finds release `id`.
    void find(quint64 id, const QString &body = {}) {
        updater.checkAnswers << test::FakeUpdater::CheckAnswer{
            test::FakeUpdater::makeUpdate(id, QStringLiteral("1.2.0"), body), {}};
        checkButton()->click();
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(panel->status(), Status::Available);
    }
};

} // namespace

class TestAboutUpdatesPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0")); }

    void showsTheInstalledVersionFromTheHost();
    void outsideTheHostTheCheckAsksForTheDesktopApp();
    void checkOutcome_data();
    void checkOutcome();
    void checkingAgainKeepsOnlyTheNewestHandle();
    void checkIsIgnoredWhileItRuns();
    void releaseNotesFoldAway();
    void releaseNotesFoldThroughTheirAction();
    void busyWorkPausesInstallationBeforeAnyDownload_data();
    void busyWorkPausesInstallationBeforeAnyDownload();
    void busyWorkDuringTheDownloadStopsBeforeInstalling_data();
    void busyWorkDuringTheDownloadStopsBeforeInstalling();
    void progress_data();
    void progress();
    void declinedConfirmationDoesNothing();
    void failuresLeaveTheRunningVersion_data();
    void failuresLeaveTheRunningVersion();
    void successInstallsThenRestarts();
    void panelGoneWhileCheckingClosesTheLateHandle();
    void panelGoneDuringDownloadInstallsNothing();
    void followsTheInterfaceLanguage();
    void everyLanguageHasEveryText();
};

void TestAboutUpdatesPanel::showsTheInstalledVersionFromTheHost() {
    Fixture inside;
    QTRY_COMPARE(inside.panel->installedVersion(), QStringLiteral("1.1.0"));
    QCOMPARE(inside.shown("aboutUpdatesTitle"), QStringLiteral("Quolm Raruri · 1.1.0"));
    QCOMPARE(inside.shown("aboutUpdatesChannel"), QStringLiteral("Installed version · Channel: production"));
    QCOMPARE(inside.checkButton()->text(), QStringLiteral("Check updates"));
    QCOMPARE(inside.checkButton()->accessibleName(), QStringLiteral("Check updates"));
    // Nothing happened yet: only the safety note sits under the button.
    QVERIFY(!inside.find<QWidget>("aboutUpdatesDetails")->isVisible());
    QCOMPARE(inside.shown("aboutUpdatesSafety"),
             QStringLiteral(
                 "Update signatures are verified before installation. Active work pauses installation."));

    Fixture outside(false);
    QCOMPARE(outside.shown("aboutUpdatesTitle"), QStringLiteral("Quolm Raruri · —"));
}

void TestAboutUpdatesPanel::outsideTheHostTheCheckAsksForTheDesktopApp() {
    Fixture f(false);
    f.checkButton()->click();
    QCOMPARE(f.panel->status(), Status::DesktopRequired);
    QCOMPARE(f.shown("aboutUpdatesStatus"),
             QStringLiteral("Open the installed desktop app to check for updates."));
    QVERIFY(!f.panel->busy());
    QCOMPARE(f.updater.calls, QStringList());
}

void TestAboutUpdatesPanel::checkOutcome_data() {
    QTest::addColumn<bool>("withUpdater");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("release offered") << true << true << QString() << Status::Available << availableText;
    QTest::newRow("nothing newer") << true << false << QString() << Status::NoRelease
                                   << QStringLiteral("No newer release is available in this channel.");
    const QString failed = QStringLiteral("Unable to reach the update service. Please try again.");
    QTest::newRow("service unreachable")
        << true << false << QStringLiteral("UPDATE_CHECK_FAILED") << Status::CheckFailed << failed;
    QTest::newRow("no updater yet") << false << false << QString() << Status::CheckFailed << failed;
}

void TestAboutUpdatesPanel::checkOutcome() {
    QFETCH(bool, withUpdater);
    QFETCH(bool, offered);
    QFETCH(QString, failure);
    QFETCH(Status, status);
    QFETCH(QString, text);

    Fixture f(true, withUpdater);
    std::optional<UpdateHandle> update;
    if (offered)
        update = test::FakeUpdater::makeUpdate(3, QStringLiteral("1.2.0"));
    f.updater.checkAnswers << test::FakeUpdater::CheckAnswer{update, failure};
    f.checkButton()->click();
    QTRY_VERIFY(!f.panel->busy());

    QCOMPARE(f.panel->status(), status);
    QCOMPARE(f.shown("aboutUpdatesStatus"), text);
    QCOMPARE(f.panel->foundUpdate().has_value(), offered);
    QCOMPARE(f.find<QWidget>("aboutUpdatesFound")->isVisible(), offered);
    QCOMPARE(f.shown("aboutUpdatesFoundVersion"), offered ? QStringLiteral("1.2.0") : QString());
    QVERIFY(f.checkButton()->isEnabled());
    QCOMPARE(f.updater.checks, withUpdater ? 1 : 0);
}

void TestAboutUpdatesPanel::checkingAgainKeepsOnlyTheNewestHandle() {
    Fixture f;
    f.find(1);
    f.find(2);
    QCOMPARE(f.updater.closed, QList<quint64>{1});
    QCOMPARE(f.panel->foundUpdate()->id, quint64(2));

    // A check that finds nothing lets go of the last release as well.
    f.checkButton()->click();
    QTRY_VERIFY(!f.panel->busy());
    QCOMPARE(f.panel->status(), Status::NoRelease);
    QCOMPARE(f.updater.closed, (QList<quint64>{1, 2}));
    QVERIFY(!f.panel->foundUpdate());
    QVERIFY(!f.find<QWidget>("aboutUpdatesFound")->isVisible());
}

void TestAboutUpdatesPanel::checkIsIgnoredWhileItRuns() {
    Fixture f;
    f.find(1);
    f.busy.setVoiceBusy(true);
    f.panel->install(); // remembers the voice reason
    f.busy.setVoiceBusy(false);
    QCOMPARE(f.shown("aboutUpdatesReason"), voiceText);

    f.updater.hold(Step::Check);
    f.checkButton()->click();
    QVERIFY(f.updater.waitingAt(Step::Check));
    QCOMPARE(f.checkButton()->text(), QStringLiteral("Please wait…"));
    QVERIFY(!f.checkButton()->isEnabled());
    // A new check clears what the last one and the last attempt left.
    QCOMPARE(f.panel->status(), Status::None);
    QCOMPARE(f.panel->reason(), Reason::None);
    QCOMPARE(f.shown("aboutUpdatesReason"), QString());
    QVERIFY(!f.installButton()->isEnabled());
    f.panel->check();
    f.panel->install();
    QCOMPARE(f.updater.checks, 2);
    QCOMPARE(f.asked, QStringList());

    f.updater.release(Step::Check);
    QTRY_VERIFY(!f.panel->busy());
    QCOMPARE(f.checkButton()->text(), QStringLiteral("Check updates"));
    QVERIFY(f.checkButton()->isEnabled());
}

void TestAboutUpdatesPanel::releaseNotesFoldAway() {
    Fixture f;
    f.find(1, QStringLiteral("<b>Fixes</b> for captions"));
    auto *toggle = f.find<QToolButton>("aboutUpdatesNotesToggle");
    QVERIFY(toggle->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("Release notes"));
    QCOMPARE(f.shown("aboutUpdatesNotes"), QString());
    toggle->click();
    QCOMPARE(f.shown("aboutUpdatesNotes"), QStringLiteral("<b>Fixes</b> for captions"));
    QCOMPARE(f.find<QLabel>("aboutUpdatesNotes")->textFormat(), Qt::PlainText);

    f.find(2, QString());
    QVERIFY(!toggle->isVisible());
    QCOMPARE(f.shown("aboutUpdatesNotes"), QString());
}

// Assistive technology hears a button that is collapsed or expanded, and
// its default action folds the notes as a click does.
void TestAboutUpdatesPanel::releaseNotesFoldThroughTheirAction() {
    Fixture f;
    f.find(1, QStringLiteral("Fixes for captions"));
    QAccessibleInterface *toggle =
        QAccessible::queryAccessibleInterface(f.find<QToolButton>("aboutUpdatesNotesToggle"));
    QCOMPARE(toggle->role(), QAccessible::Button);
    QVERIFY(toggle->state().expandable);
    QVERIFY(toggle->state().collapsed);
    QAccessibleActionInterface *actions = toggle->actionInterface();
    QCOMPARE(actions->actionNames().constFirst(), QAccessibleActionInterface::pressAction());

    actions->doAction(actions->actionNames().constFirst());
    QCOMPARE(f.shown("aboutUpdatesNotes"), QStringLiteral("Fixes for captions"));
    QVERIFY(toggle->state().expanded);
    actions->doAction(actions->actionNames().constFirst());
    QCOMPARE(f.shown("aboutUpdatesNotes"), QString());
    QVERIFY(toggle->state().collapsed);
}

void TestAboutUpdatesPanel::busyWorkPausesInstallationBeforeAnyDownload_data() {
    QTest::addColumn<bool>("voice");
    QTest::addColumn<bool>("service");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("voice call") << true << false << Reason::Voice << voiceText;
    QTest::newRow("service running") << false << true << Reason::Service << serviceText;
    QTest::newRow("both: voice first") << true << true << Reason::Voice << voiceText;
}

void TestAboutUpdatesPanel::busyWorkPausesInstallationBeforeAnyDownload() {
    QFETCH(bool, voice);
    QFETCH(bool, service);
    QFETCH(Reason, reason);
    QFETCH(QString, text);

    Fixture f;
    f.find(4);
    f.busy.setVoiceBusy(voice);
    f.busy.setServiceBusy(service);
    QCOMPARE(f.installButton()->text(), QStringLiteral("Update paused"));
    QVERIFY(!f.installButton()->isEnabled());
    QCOMPARE(f.shown("aboutUpdatesReason"), text);

    // The button is disabled; a call that reaches the panel anyway is still
    // refused and the reason remembered.
    f.panel->install();
    QCOMPARE(f.panel->reason(), reason);
    QCOMPARE(f.asked, QStringList());
    QCOMPARE(f.updater.downloads, 0);

    f.busy.setVoiceBusy(false);
    f.busy.setServiceBusy(false);
    QCOMPARE(f.installButton()->text(), QStringLiteral("Download and install"));
    QVERIFY(f.installButton()->isEnabled());
    QCOMPARE(f.shown("aboutUpdatesReason"), text);
}

void TestAboutUpdatesPanel::busyWorkDuringTheDownloadStopsBeforeInstalling_data() {
    QTest::addColumn<bool>("voice");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("joined voice") << true << Reason::Voice << voiceText;
    QTest::newRow("service started") << false << Reason::Service << serviceText;
}

void TestAboutUpdatesPanel::busyWorkDuringTheDownloadStopsBeforeInstalling() {
    QFETCH(bool, voice);
    QFETCH(Reason, reason);
    QFETCH(QString, text);

    Fixture f;
    f.find(5);
    f.updater.hold(Step::Download);
    f.installButton()->click();
    QVERIFY(f.updater.waitingAt(Step::Download));
    QVERIFY(f.panel->busy());
    if (voice)
        f.busy.setVoiceBusy(true);
    else
        f.busy.setServiceBusy(true);
    f.updater.release(Step::Download);
    QTRY_VERIFY(!f.panel->busy());

    QCOMPARE(f.updater.calls, (QStringList{QStringLiteral("check"), QStringLiteral("download:5")}));
    QCOMPARE(f.panel->reason(), reason);
    QCOMPARE(f.panel->status(), Status::None);
    QCOMPARE(f.shown("aboutUpdatesReason"), text);
}

void TestAboutUpdatesPanel::progress_data() {
    QTest::addColumn<Events>("events");
    QTest::addColumn<std::optional<int>>("progress");
    QTest::addColumn<QString>("line");

    QTest::newRow("no content length")
        << Events{started(std::nullopt), chunk(400), chunk(400)} << std::optional<int>() << QString();
    QTest::newRow("zero content length")
        << Events{started(0), chunk(400)} << std::optional<int>() << QString();
    QTest::newRow("chunks add up, rounded down")
        << Events{started(1000), chunk(250), chunk(250), chunk(9)} << std::optional<int>(50)
        << QStringLiteral("Download progress · 50%");
    QTest::newRow("more than announced is capped")
        << Events{started(100), chunk(80), chunk(80)} << std::optional<int>(100)
        << QStringLiteral("Download progress · 100%");
    QTest::newRow("started only") << Events{started(100)} << std::optional<int>() << QString();
}

void TestAboutUpdatesPanel::progress() {
    QFETCH(Events, events);
    QFETCH(std::optional<int>, progress);
    QFETCH(QString, line);

    Fixture f;
    f.find(6);
    f.updater.downloadEvents = events;
    f.updater.hold(Step::Download);
    f.installButton()->click();
    QVERIFY(f.updater.waitingAt(Step::Download));

    QCOMPARE(f.panel->progress(), progress);
    QCOMPARE(f.shown("aboutUpdatesProgress"), line);
    auto *bar = f.find<QProgressBar>("aboutUpdatesProgressBar");
    QCOMPARE(bar->isVisible(), progress.has_value());
    QCOMPARE(bar->value(), progress.value_or(0));
    f.updater.release(Step::Download);
    QTRY_VERIFY(!f.panel->busy());
}

void TestAboutUpdatesPanel::declinedConfirmationDoesNothing() {
    Fixture f;
    f.find(7);
    f.acceptConfirmation = false;
    f.installButton()->click();
    QCOMPARE(f.asked, QStringList{QStringLiteral(
                          "The app will restart after updating. Save your current work. Continue?")});
    QVERIFY(!f.panel->busy());
    QCOMPARE(f.panel->status(), Status::Available);
    QCOMPARE(f.updater.calls, QStringList{QStringLiteral("check")});
}

void TestAboutUpdatesPanel::failuresLeaveTheRunningVersion_data() {
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<QStringList>("calls");

    const QString check = QStringLiteral("check");
    const QString download = QStringLiteral("download:8");
    const QString install = QStringLiteral("install:8");
    QTest::newRow("download or verification") << QStringLiteral("download") << QStringList{check, download};
    QTest::newRow("installation") << QStringLiteral("install") << QStringList{check, download, install};
    QTest::newRow("restart") << QStringLiteral("restart")
                             << QStringList{check, download, install, QStringLiteral("restart")};
}

void TestAboutUpdatesPanel::failuresLeaveTheRunningVersion() {
    QFETCH(QString, failingStep);
    QFETCH(QStringList, calls);

    Fixture f;
    f.find(8);
    if (failingStep == QLatin1String("download"))
        f.updater.downloadFailure = QStringLiteral("SIGNATURE_INVALID");
    else if (failingStep == QLatin1String("install"))
        f.updater.installFailure = QStringLiteral("INSTALL_FAILED");
    else
        f.updater.restartFailure = QStringLiteral("RESTART_FAILED");
    f.installButton()->click();
    QTRY_VERIFY(!f.panel->busy());

    QCOMPARE(f.updater.calls, calls);
    QCOMPARE(f.panel->status(), Status::InstallFailed);
    QCOMPARE(f.shown("aboutUpdatesStatus"), installFailedText);
    QCOMPARE(f.panel->reason(), Reason::None);
    QVERIFY(f.installButton()->isEnabled());
}

void TestAboutUpdatesPanel::successInstallsThenRestarts() {
    Fixture f;
    f.find(9);
    f.updater.downloadEvents = {started(10), chunk(10)};
    f.updater.hold(Step::Install);
    f.installButton()->click();
    QVERIFY(f.updater.waitingAt(Step::Install));
    QCOMPARE(f.installButton()->text(), QStringLiteral("Download and install"));
    QVERIFY(!f.installButton()->isEnabled());
    QVERIFY(!f.checkButton()->isEnabled());
    QCOMPARE(f.panel->status(), Status::None);
    QCOMPARE(f.shown("aboutUpdatesProgress"), QStringLiteral("Download progress · 100%"));
    f.updater.release(Step::Install);
    QTRY_VERIFY(!f.panel->busy());

    QCOMPARE(f.updater.calls, (QStringList{QStringLiteral("check"), QStringLiteral("download:9"),
                                           QStringLiteral("install:9"), QStringLiteral("restart")}));
    QCOMPARE(f.panel->status(), Status::None);
    QCOMPARE(f.panel->reason(), Reason::None);
}

void TestAboutUpdatesPanel::panelGoneWhileCheckingClosesTheLateHandle() {
    Fixture f;
    f.find(1);
    f.updater.checkAnswers << test::FakeUpdater::CheckAnswer{
        test::FakeUpdater::makeUpdate(2, QStringLiteral("1.3.0")), {}};
    f.updater.hold(Step::Check);
    f.checkButton()->click();
    QVERIFY(f.updater.waitingAt(Step::Check));

    f.panel.reset();
    QCOMPARE(f.updater.closed, QList<quint64>{1});
    f.updater.release(Step::Check);
    QTRY_COMPARE(f.updater.closed, (QList<quint64>{1, 2}));
    // Busy facts changing later reach no panel.
    f.busy.setVoiceBusy(true);
}

void TestAboutUpdatesPanel::panelGoneDuringDownloadInstallsNothing() {
    Fixture f;
    f.find(3);
    f.updater.downloadEvents = {started(100)};
    f.updater.hold(Step::Download);
    f.installButton()->click();
    QVERIFY(f.updater.waitingAt(Step::Download));

    f.panel.reset();
    QCOMPARE(f.updater.closed, QList<quint64>{3});
    f.updater.release(Step::Download);
    QTRY_VERIFY(!f.updater.waitingAt(Step::Download));
    QCOMPARE(f.updater.installs, 0);
    QCOMPARE(f.updater.restarts, 0);
    QVERIFY(!f.updater.calls.contains(QStringLiteral("install:3")));
}

void TestAboutUpdatesPanel::followsTheInterfaceLanguage() {
    Fixture f;
    f.language.change(QStringLiteral("zh-TW"));
    QCOMPARE(f.checkButton()->text(), QStringLiteral("檢查更新"));
    f.language.change(QStringLiteral("ja"));
    QCOMPARE(f.checkButton()->text(), QStringLiteral("アップデートを確認"));
    QCOMPARE(f.checkButton()->accessibleName(), QStringLiteral("アップデートを確認"));
    f.find(1);
    QCOMPARE(f.shown("aboutUpdatesStatus"), QStringLiteral("アップデートがあります。"));
    f.busy.setVoiceBusy(true);
    QCOMPARE(f.installButton()->text(),
             AboutUpdatesText::text(QStringLiteral("ja"), AboutUpdatesText::Entry::Paused));
}

void TestAboutUpdatesPanel::everyLanguageHasEveryText() {
    const int entries = int(AboutUpdatesText::Entry::Transfer) + 1;
    QCOMPARE(AboutUpdatesText::languages().size(), LanguageList::all().size());
    for (const UiLanguage &language : LanguageList::all()) {
        QVERIFY2(AboutUpdatesText::languages().contains(language.code), qPrintable(language.code));
        QSet<QString> seen;
        for (int i = 0; i < entries; ++i) {
            const QString text = AboutUpdatesText::text(language.code, AboutUpdatesText::Entry(i));
            QVERIFY2(!text.isEmpty(), qPrintable(language.code + QString::number(i)));
            seen.insert(text);
        }
        // A shifted row would repeat or drop a text.
        QCOMPARE(seen.size(), entries);
        if (language.code != LanguageList::english)
            QVERIFY(AboutUpdatesText::text(language.code, AboutUpdatesText::Entry::Voice) != voiceText);
    }
    QCOMPARE(AboutUpdatesText::text(QStringLiteral("en"), AboutUpdatesText::Entry::Transfer), transferText);
    QCOMPARE(AboutUpdatesText::text(QStringLiteral("xx"), AboutUpdatesText::Entry::Service), serviceText);
}

QTEST_MAIN(TestAboutUpdatesPanel)
#include "tst_aboutupdatespanel.moc"
