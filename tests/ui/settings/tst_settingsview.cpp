// The device-local preferences and the settings view, over a recording host
// channel standing in for the Host's command bus.

#include "common/HostChannel.h"
#include "harness/AwaitTask.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/settings/AboutUpdatesPanel.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/TextSize.h"
#include "ui/shell/BusyState.h"
#include "ui/widgets/CollapsibleSection.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString setBackgroundRun = QStringLiteral("set_background_run");
const QString sendNotification = QStringLiteral("send_native_notification");
const QString isGranted = QStringLiteral("plugin:notification|is_permission_granted");
const QString requestPermission = QStringLiteral("plugin:notification|request_permission");

// Records every host command and answers from a script: a command without an
// answer succeeds with null. A held command waits until release().
class RecordingChannel final : public HostChannel {
    Q_OBJECT
public:
    struct Call {
        QString caller;
        QString name;
        QJsonObject args;
    };

    QList<Call> calls;
    QHash<QString, CommandResult> answers;
    QSet<QString> held;

    QList<Call> callsTo(const QString &name) const {
        QList<Call> found;
        for (const Call &call : calls) {
            if (call.name == name)
                found.append(call);
        }
        return found;
    }
    void release() { Q_EMIT released(); }

    QCoro::Task<CommandResult> invoke(QString callerLabel, QString name, QJsonObject args) override {
        calls.append({callerLabel, name, args});
        if (held.contains(name))
            co_await qCoro(this, &RecordingChannel::released);
        co_return answers.value(name, CommandResult::success(QJsonValue::Null));
    }

Q_SIGNALS:
    void released();
};

// A preference store, language, channel and settings, as the application
// owns them. Outside the Host the bridge has no channel.
struct Device {
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    RecordingChannel channel;
    std::unique_ptr<HostBridge> bridge;
    std::unique_ptr<DeviceSettings> settings;
    std::unique_ptr<QSignalSpy> rootSizes;

    explicit Device(bool insideHost = true) {
        bridge = std::make_unique<HostBridge>(insideHost ? &channel : nullptr, QStringLiteral("main"));
        settings = std::make_unique<DeviceSettings>(preferences, *bridge, language);
        rootSizes = std::make_unique<QSignalSpy>(settings.get(), &DeviceSettings::rootTextSizeChanged);
    }
    void start() {
        language.start();
        settings->start();
        settings->tellHost();
    }
    QString stored(const QString &key) const {
        return preferences.value(key).value_or(QStringLiteral("<absent>"));
    }
    double lastRootSize() const { return rootSizes->isEmpty() ? 0 : rootSizes->last().at(0).toDouble(); }
};

// The view over a started device.
struct View {
    Device device;
    BusyState busy;
    std::unique_ptr<SettingsView> view;

    explicit View(bool insideHost = true)
        : device(insideHost) {
        device.start();
        view =
            std::make_unique<SettingsView>(*device.settings, device.language, *device.bridge, nullptr, busy);
        view->resize(1000, 1400);
        view->show();
    }

    template <typename T> T *find(const char *name) const {
        auto *widget = view->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
    void choose(const char *comboName, const QString &data) {
        auto *box = find<QComboBox>(comboName);
        const int index = box->findData(data);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
};

QString accessibleName(QWidget *widget) {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void storedPreferencesAtStart_data();
    void storedPreferencesAtStart();
    void outsideTheHostNothingIsSent();
    void textSizeMapping_data();
    void textSizeMapping();
    void rootSizeFollowsChoiceAndWindowWidth();
    void everyChangeIsStoredAndSent();
    void notificationPermissionIsRequestedOnlyWhenMissing();
    void translationTargetFallsBackToTheLanguage_data();
    void translationTargetFallsBackToTheLanguage();

    void testNotificationOutsideTheHost();
    void testNotificationOutcome_data();
    void testNotificationOutcome();
    void clearedMessageDropsALateOutcome();

    void viewShowsTheStoredState();
    void notificationsOffDisablesTestAndClearsMessage();
    void languageSelectorRerendersTheView();
    void selectorsAndTogglesApplyAtOnce();
    void everyControlHasAnAccessibleName();
    void aboutSectionFoldsTheOnePanel();
};

void TestSettingsView::storedPreferencesAtStart_data() {
    QTest::addColumn<std::optional<QString>>("stored"); // the same value under all three keys
    QTest::addColumn<QString>("textSize");
    QTest::addColumn<double>("rootSize");
    QTest::addColumn<bool>("backgroundRun");
    QTest::addColumn<bool>("notifications");

    QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("standard") << 16.0 << false
                            << true;
    QTest::newRow("1") << std::optional<QString>(QStringLiteral("1")) << QStringLiteral("standard") << 16.0
                       << true << true;
    QTest::newRow("0") << std::optional<QString>(QStringLiteral("0")) << QStringLiteral("standard") << 16.0
                       << false << false;
    QTest::newRow("garbage") << std::optional<QString>(QStringLiteral("yes")) << QStringLiteral("standard")
                             << 16.0 << false << true;
    QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("standard") << 16.0 << false
                           << true;
    QTest::newRow("small") << std::optional<QString>(QStringLiteral("small")) << QStringLiteral("small")
                           << 14.4 << false << true;
    QTest::newRow("large") << std::optional<QString>(QStringLiteral("large")) << QStringLiteral("large")
                           << 20.8 << false << true;
    QTest::newRow("xlarge") << std::optional<QString>(QStringLiteral("xlarge")) << QStringLiteral("xlarge")
                            << 24.0 << false << true;
    QTest::newRow("wrong case") << std::optional<QString>(QStringLiteral("Large"))
                                << QStringLiteral("standard") << 16.0 << false << true;
}

void TestSettingsView::storedPreferencesAtStart() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, textSize);
    QFETCH(double, rootSize);
    QFETCH(bool, backgroundRun);
    QFETCH(bool, notifications);

    Device d;
    if (stored) {
        for (const QString &key : {DeviceSettings::textSizeKey, DeviceSettings::backgroundRunKey,
                                   DeviceSettings::notificationsKey})
            d.preferences.setValue(key, *stored);
    }
    d.channel.answers.insert(isGranted, CommandResult::success(true));
    d.language.start();
    d.settings->start();
    // The Host hears nothing until the application's first frame is on
    // screen.
    QTest::qWait(0);
    QVERIFY(d.channel.calls.isEmpty());
    d.settings->tellHost();

    // Read…
    QCOMPARE(d.settings->textSize(), textSize);
    QCOMPARE(d.settings->backgroundRun(), backgroundRun);
    QCOMPARE(d.settings->notificationsEnabled(), notifications);
    // …written back resolved…
    QCOMPARE(d.stored(DeviceSettings::textSizeKey), textSize);
    QCOMPARE(d.stored(DeviceSettings::backgroundRunKey),
             backgroundRun ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(d.stored(DeviceSettings::notificationsKey),
             notifications ? QStringLiteral("1") : QStringLiteral("0"));
    // …and applied: the root size once, the Host told the flag it forgot at
    // exit, and the permission asked while notifications are on.
    QCOMPARE(d.rootSizes->size(), 1);
    QCOMPARE(d.lastRootSize(), rootSize);
    QTRY_COMPARE(d.channel.callsTo(setBackgroundRun).size(), 1);
    QCOMPARE(d.channel.callsTo(setBackgroundRun).first().args,
             (QJsonObject{{QStringLiteral("enabled"), backgroundRun}}));
    QCOMPARE(d.channel.callsTo(setBackgroundRun).first().caller, QStringLiteral("main"));
    QTRY_COMPARE(d.channel.callsTo(isGranted).size(), notifications ? 1 : 0);
    QCOMPARE(d.channel.callsTo(requestPermission).size(), 0);
    QCOMPARE(d.settings->testMessageKey(), QString());
}

void TestSettingsView::outsideTheHostNothingIsSent() {
    Device d(false);
    d.preferences.setValue(DeviceSettings::backgroundRunKey, QStringLiteral("1"));
    d.start();
    d.settings->setBackgroundRun(false);
    d.settings->setNotificationsEnabled(false);
    d.settings->setNotificationsEnabled(true);
    QTest::qWait(0);
    QVERIFY(d.channel.calls.isEmpty());
    // Still stored: the preference is the device's, not the Host's.
    QCOMPARE(d.stored(DeviceSettings::backgroundRunKey), QStringLiteral("0"));
    QCOMPARE(d.stored(DeviceSettings::notificationsKey), QStringLiteral("1"));
}

void TestSettingsView::textSizeMapping_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<double>("rootSize");

    QTest::newRow("small") << QStringLiteral("small") << 1280 << 14.4;
    QTest::newRow("standard") << QStringLiteral("standard") << 1280 << 16.0;
    QTest::newRow("standard, just narrower than wide") << QStringLiteral("standard") << 1799 << 16.0;
    QTest::newRow("standard, wide") << QStringLiteral("standard") << 1800 << 18.0;
    QTest::newRow("standard, very wide") << QStringLiteral("standard") << 3840 << 18.0;
    QTest::newRow("unknown reads as standard, wide") << QStringLiteral("huge") << 1800 << 18.0;
    QTest::newRow("small, wide") << QStringLiteral("small") << 1800 << 14.4;
    QTest::newRow("large") << QStringLiteral("large") << 1280 << 20.8;
    QTest::newRow("large, wide") << QStringLiteral("large") << 2000 << 20.8;
    QTest::newRow("xlarge") << QStringLiteral("xlarge") << 1280 << 24.0;
    QTest::newRow("xlarge, wide") << QStringLiteral("xlarge") << 2000 << 24.0;
    QTest::newRow("no width known yet") << QStringLiteral("standard") << 0 << 16.0;
}

void TestSettingsView::textSizeMapping() {
    QFETCH(QString, value);
    QFETCH(int, windowWidth);
    QFETCH(double, rootSize);
    QCOMPARE(TextSize::rootPixels(value, windowWidth), rootSize);
}

void TestSettingsView::rootSizeFollowsChoiceAndWindowWidth() {
    Device d;
    d.settings->setWindowWidth(1900);
    QCOMPARE(d.rootSizes->size(), 0); // nothing before start
    d.start();
    QCOMPARE(d.rootSizes->size(), 1);
    QCOMPARE(d.lastRootSize(), 18.0);

    d.settings->setWindowWidth(1280);
    QCOMPARE(d.lastRootSize(), 16.0);
    d.settings->setWindowWidth(1300); // same size: no re-render
    QCOMPARE(d.rootSizes->size(), 2);

    d.settings->setTextSize(QStringLiteral("xlarge"));
    QCOMPARE(d.lastRootSize(), 24.0);
    QCOMPARE(d.stored(DeviceSettings::textSizeKey), QStringLiteral("xlarge"));
    d.settings->setWindowWidth(2400); // only "standard" grows with the window
    QCOMPARE(d.rootSizes->size(), 3);

    d.settings->setTextSize(QStringLiteral("gigantic"));
    QCOMPARE(d.settings->textSize(), QStringLiteral("standard"));
    QCOMPARE(d.stored(DeviceSettings::textSizeKey), QStringLiteral("standard"));
    QCOMPARE(d.lastRootSize(), 18.0);
}

void TestSettingsView::everyChangeIsStoredAndSent() {
    Device d;
    d.start();
    QTRY_COMPARE(d.channel.callsTo(setBackgroundRun).size(), 1);

    d.settings->setBackgroundRun(true);
    QCOMPARE(d.stored(DeviceSettings::backgroundRunKey), QStringLiteral("1"));
    // A refusing Host changes nothing on this side.
    d.channel.answers.insert(setBackgroundRun, CommandResult::failure(QStringLiteral("HOST_BUSY")));
    d.settings->setBackgroundRun(false);
    QCOMPARE(d.stored(DeviceSettings::backgroundRunKey), QStringLiteral("0"));
    QVERIFY(!d.settings->backgroundRun());
    d.settings->setBackgroundRun(true);

    QTRY_COMPARE(d.channel.callsTo(setBackgroundRun).size(), 4);
    const auto sent = d.channel.callsTo(setBackgroundRun);
    QCOMPARE(sent[1].args.value(QStringLiteral("enabled")), QJsonValue(true));
    QCOMPARE(sent[2].args.value(QStringLiteral("enabled")), QJsonValue(false));
    QCOMPARE(sent[3].args.value(QStringLiteral("enabled")), QJsonValue(true));
    QCOMPARE(d.stored(DeviceSettings::backgroundRunKey), QStringLiteral("1"));

    d.settings->setNotificationsEnabled(false);
    QCOMPARE(d.stored(DeviceSettings::notificationsKey), QStringLiteral("0"));
    d.settings->setNotificationsEnabled(true);
    QCOMPARE(d.stored(DeviceSettings::notificationsKey), QStringLiteral("1"));
}

void TestSettingsView::notificationPermissionIsRequestedOnlyWhenMissing() {
    Device d;
    d.channel.answers.insert(isGranted, CommandResult::success(true));
    d.start();
    QTRY_COMPARE(d.channel.callsTo(isGranted).size(), 1);
    QCOMPARE(d.channel.callsTo(requestPermission).size(), 0);

    d.settings->setNotificationsEnabled(false);
    QTest::qWait(0);
    QCOMPARE(d.channel.callsTo(isGranted).size(), 1); // turning off asks nothing

    d.channel.answers.insert(isGranted, CommandResult::success(false));
    d.settings->setNotificationsEnabled(true);
    QTRY_COMPARE(d.channel.callsTo(requestPermission).size(), 1);
    QCOMPARE(d.channel.callsTo(isGranted).size(), 2);

    // A query the Host cannot answer counts as not granted.
    d.channel.answers.insert(isGranted, CommandResult::failure(QStringLiteral("UNKNOWN_COMMAND")));
    d.settings->setNotificationsEnabled(true);
    QTRY_COMPARE(d.channel.callsTo(requestPermission).size(), 2);
}

void TestSettingsView::translationTargetFallsBackToTheLanguage_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("ja");
    QTest::newRow("one of the eight")
        << std::optional<QString>(QStringLiteral("zh-TW")) << QStringLiteral("zh-TW");
    QTest::newRow("unknown code") << std::optional<QString>(QStringLiteral("de")) << QStringLiteral("ja");
    QTest::newRow("wrong case") << std::optional<QString>(QStringLiteral("zh-tw")) << QStringLiteral("ja");
}

void TestSettingsView::translationTargetFallsBackToTheLanguage() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, expected);
    Device d;
    d.preferences.setValue(CurrentLanguage::preferenceKey, QStringLiteral("ja"));
    if (stored)
        d.preferences.setValue(DeviceSettings::translationTargetKey, *stored);
    d.start();
    QCOMPARE(d.settings->translationTarget(), expected);

    d.settings->setTranslationTarget(QStringLiteral("ko"));
    QCOMPARE(d.settings->translationTarget(), QStringLiteral("ko"));
    QCOMPARE(d.stored(DeviceSettings::translationTargetKey), QStringLiteral("ko"));
    d.settings->setTranslationTarget(QStringLiteral("xx"));
    QCOMPARE(d.settings->translationTarget(), QStringLiteral("ko"));
    QCOMPARE(d.stored(DeviceSettings::translationTargetKey), QStringLiteral("ko"));
}

void TestSettingsView::testNotificationOutsideTheHost() {
    Device d(false);
    d.start();
    test::awaitTask(d.settings->testNotification());
    QCOMPARE(d.settings->testMessageKey(), QStringLiteral("settings.notificationsDesktopOnly"));
    QVERIFY(d.channel.calls.isEmpty());
}

void TestSettingsView::testNotificationOutcome_data() {
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("message");
    QTest::newRow("posted") << true << QStringLiteral("settings.testNotificationSent");
    QTest::newRow("refused") << false << QStringLiteral("settings.notificationsDenied");
}

void TestSettingsView::testNotificationOutcome() {
    QFETCH(bool, posted);
    QFETCH(QString, message);
    Device d;
    d.channel.answers.insert(isGranted, CommandResult::success(false));
    d.start();
    QTRY_COMPARE(d.channel.callsTo(requestPermission).size(), 1); // the start-up request
    d.channel.calls.clear();
    if (!posted)
        d.channel.answers.insert(sendNotification, CommandResult::failure(QStringLiteral(
                                                       "the desktop notification service is not reachable")));

    QSignalSpy messages(d.settings.get(), &DeviceSettings::testMessageChanged);
    test::awaitTask(d.settings->testNotification());

    QCOMPARE(d.settings->testMessageKey(), message);
    QCOMPARE(messages.last().at(0).toString(), message);
    const auto sent = d.channel.callsTo(sendNotification);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].args.value(QStringLiteral("title")).toString(),
             QStringLiteral("Quolm Raruri notifications are ready"));
    QCOMPARE(sent[0].args.value(QStringLiteral("body")).toString(),
             d.language.translate(QStringLiteral("settings.testNotificationBody")));
    // Only a failure asks for the permission again.
    QCOMPARE(d.channel.callsTo(isGranted).size(), posted ? 0 : 1);
    QCOMPARE(d.channel.callsTo(requestPermission).size(), posted ? 0 : 1);
}

void TestSettingsView::clearedMessageDropsALateOutcome() {
    Device d;
    d.channel.answers.insert(isGranted, CommandResult::success(true));
    d.start();
    d.channel.held.insert(sendNotification);
    d.settings->sendTestNotification();
    QCOMPARE(d.channel.callsTo(sendNotification).size(), 1);

    // The account reset clears the line while the test is out.
    d.settings->clearTestMessage();
    d.channel.release();
    QTest::qWait(0);
    QCOMPARE(d.settings->testMessageKey(), QString());

    // A second test supersedes a first one still out.
    d.settings->sendTestNotification();
    d.channel.held.clear();
    d.settings->sendTestNotification();
    QCOMPARE(d.settings->testMessageKey(), QStringLiteral("settings.testNotificationSent"));
    d.channel.answers.insert(sendNotification, CommandResult::failure(QStringLiteral("late")));
    d.channel.release();
    QTest::qWait(0);
    QCOMPARE(d.settings->testMessageKey(), QStringLiteral("settings.testNotificationSent"));
}

void TestSettingsView::viewShowsTheStoredState() {
    std::unique_ptr<View> v;
    {
        // Stored before the view exists; the view only shows it.
        auto device = std::make_unique<View>();
        device->device.settings->setTextSize(QStringLiteral("large"));
        device->device.settings->setBackgroundRun(true);
        device->device.settings->setNotificationsEnabled(false);
        device->device.settings->setTranslationTarget(QStringLiteral("es"));
        v = std::move(device);
    }
    QCOMPARE(v->find<QComboBox>("settingsTextSize")->currentData().toString(), QStringLiteral("large"));
    QCOMPARE(v->find<QComboBox>("settingsTextSize")->currentText(), QStringLiteral("Large"));
    QCOMPARE(v->find<QComboBox>("settingsTranslationTarget")->currentData().toString(), QStringLiteral("es"));
    QCOMPARE(v->find<QComboBox>("settingsLanguage")->currentData().toString(), QStringLiteral("en"));
    auto *background = v->find<ToggleSwitch>("settingsBackgroundRun");
    QVERIFY(background->isChecked());
    QCOMPARE(background->stateText(), QStringLiteral("Enabled"));
    auto *notifications = v->find<ToggleSwitch>("settingsNotifications");
    QVERIFY(!notifications->isChecked());
    QCOMPARE(notifications->stateText(), QStringLiteral("Disabled"));
    QVERIFY(!v->find<QPushButton>("settingsTestNotification")->isEnabled());

    QCOMPARE(v->text("headingEyebrow"), QStringLiteral("QUOLM RARURI / Settings"));
    QCOMPARE(v->text("headingTitle"), QStringLiteral("Settings"));
    QCOMPARE(v->text("headingDescription"), QStringLiteral("Choose the interface language for this device."));
    QCOMPARE(v->text("settingsCurrentLanguage"), QStringLiteral("English"));
    QCOMPARE(v->text("settingsNotificationsTitle"), QStringLiteral("System notifications"));
    QCOMPARE(v->text("settingsNotificationsLabel"), QStringLiteral("System notifications"));
    QCOMPARE(v->find<QPushButton>("settingsOpenVoice")->text(), QStringLiteral("Open voice settings"));
    QVERIFY(v->text("settingsNote").startsWith(QStringLiteral("Service names and order content")));
    QVERIFY(!v->find<QLabel>("settingsTestMessage")->isVisible());
}

void TestSettingsView::notificationsOffDisablesTestAndClearsMessage() {
    View v;
    v.device.channel.answers.insert(sendNotification, CommandResult::failure(QStringLiteral("refused")));
    auto *test = v.find<QPushButton>("settingsTestNotification");
    auto *message = v.find<QLabel>("settingsTestMessage");
    QVERIFY(test->isEnabled());

    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->text(),
             QStringLiteral("Windows notification permission is not available. Check Windows "
                            "notification settings for Quolm Raruri."));

    auto *toggle = v.find<ToggleSwitch>("settingsNotifications");
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->stateText(), QStringLiteral("Disabled"));
    QVERIFY(!v.device.settings->notificationsEnabled());
    QCOMPARE(v.device.stored(DeviceSettings::notificationsKey), QStringLiteral("0"));
    QVERIFY(!test->isEnabled());
    QVERIFY(!message->isVisible());
    QCOMPARE(v.device.settings->testMessageKey(), QString());

    // Back on: enabled again, still no message.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QVERIFY(test->isEnabled());
    QVERIFY(!message->isVisible());
}

void TestSettingsView::languageSelectorRerendersTheView() {
    View v(false);
    QTest::mouseClick(v.find<QPushButton>("settingsTestNotification"), Qt::LeftButton);
    QCOMPARE(v.text("settingsTestMessage"),
             QStringLiteral("System notifications are available in the installed desktop app."));
    QSignalSpy changes(&v.device.language, &CurrentLanguage::changed);

    v.choose("settingsLanguage", QStringLiteral("ru"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(v.device.language.code(), QStringLiteral("ru"));
    QCOMPARE(v.device.stored(CurrentLanguage::preferenceKey), QStringLiteral("ru"));

    const auto ru = [&](const char *key) { return v.device.language.translate(QString::fromLatin1(key)); };
    QCOMPARE(v.text("headingTitle"), QStringLiteral("Настройки"));
    QCOMPARE(v.text("headingEyebrow"), QStringLiteral("QUOLM RARURI / ") + ru("nav.settings"));
    QCOMPARE(v.text("settingsCurrentLanguage"), QStringLiteral("Русский"));
    QCOMPARE(v.text("settingsTranslationTargetLabel"), QStringLiteral("Язык перевода сообщений"));
    QCOMPARE(v.text("settingsTextSizeLabel"), ru("settings.fontSize"));
    QCOMPARE(v.find<QComboBox>("settingsTextSize")->currentText(), ru("settings.fontSizeStandard"));
    QCOMPARE(v.find<ToggleSwitch>("settingsBackgroundRun")->stateText(), ru("settings.backgroundRunOff"));
    QCOMPARE(v.find<QPushButton>("settingsTestNotification")->text(), ru("settings.testNotification"));
    QCOMPARE(v.find<CollapsibleSection>("settingsAbout")->header()->text(), ru("chat.about"));
    // The message line follows the language too.
    QCOMPARE(v.text("settingsTestMessage"), ru("settings.notificationsDesktopOnly"));
    // The selector keeps showing the chosen language, and the translation
    // target is not moved by the interface language.
    QCOMPARE(v.find<QComboBox>("settingsLanguage")->currentData().toString(), QStringLiteral("ru"));
    QCOMPARE(v.device.settings->translationTarget(), QStringLiteral("en"));
}

void TestSettingsView::selectorsAndTogglesApplyAtOnce() {
    View v;
    QSignalSpy openVoice(v.view.get(), &SettingsView::openVoiceRequested);

    v.choose("settingsTextSize", QStringLiteral("small"));
    QCOMPARE(v.device.lastRootSize(), 14.4);
    QCOMPARE(v.device.stored(DeviceSettings::textSizeKey), QStringLiteral("small"));

    v.choose("settingsTranslationTarget", QStringLiteral("zh-CN"));
    QCOMPARE(v.device.settings->translationTarget(), QStringLiteral("zh-CN"));
    QCOMPARE(v.device.stored(DeviceSettings::translationTargetKey), QStringLiteral("zh-CN"));

    const qsizetype before = v.device.channel.callsTo(setBackgroundRun).size();
    auto *background = v.find<ToggleSwitch>("settingsBackgroundRun");
    QTest::mouseClick(background, Qt::LeftButton);
    QVERIFY(v.device.settings->backgroundRun());
    QCOMPARE(background->stateText(), QStringLiteral("Enabled"));
    QTRY_COMPARE(v.device.channel.callsTo(setBackgroundRun).size(), before + 1);
    QCOMPARE(v.device.channel.callsTo(setBackgroundRun).last().args.value(QStringLiteral("enabled")),
             QJsonValue(true));
    // The keyboard works the switch as well.
    background->setFocus();
    QTest::keyClick(background, Qt::Key_Space);
    QVERIFY(!v.device.settings->backgroundRun());

    QTest::mouseClick(v.find<QPushButton>("settingsOpenVoice"), Qt::LeftButton);
    QCOMPARE(openVoice.size(), 1);
}

void TestSettingsView::everyControlHasAnAccessibleName() {
    View v;
    v.find<CollapsibleSection>("settingsAbout")->setExpanded(true);
    QList<QWidget *> controls;
    for (auto *w : v.view->findChildren<QAbstractButton *>())
        controls.append(w);
    for (auto *w : v.view->findChildren<QComboBox *>())
        controls.append(w);
    QVERIFY(controls.size() >= 9);
    for (QWidget *control : controls)
        QVERIFY2(!accessibleName(control).trimmed().isEmpty(), qPrintable(control->objectName()));
    // Selectors and switches are named by their visible labels.
    const auto labelledBy = [&](QWidget *control) {
        const auto relations = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
        return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
    };
    const QList<QPair<const char *, QString>> selectors{
        {"settingsTranslationTarget", QStringLiteral("Message translation target")},
        {"settingsLanguage", QStringLiteral("Interface language")},
        {"settingsTextSize", QStringLiteral("Interface text size")},
    };
    for (const auto &[name, label] : selectors) {
        auto *box = v.find<QComboBox>(name);
        QCOMPARE(box->accessibleName(), label);
        QCOMPARE(labelledBy(box), label);
    }
    QCOMPARE(accessibleName(v.find<ToggleSwitch>("settingsBackgroundRun")),
             QStringLiteral("Run in background"));
    QCOMPARE(accessibleName(v.find<ToggleSwitch>("settingsNotifications")),
             QStringLiteral("System notifications"));
    QCOMPARE(accessibleName(v.find<CollapsibleSection>("settingsAbout")->header()),
             QStringLiteral("About & updates"));
}

void TestSettingsView::aboutSectionFoldsTheOnePanel() {
    View v;
    auto *section = v.find<CollapsibleSection>("settingsAbout");
    QWidget *panel = v.view->aboutPanel();
    QVERIFY(panel);
    QVERIFY(section->content()->isAncestorOf(panel));
    QVERIFY(!section->isExpanded());
    QVERIFY(!panel->isVisible());
    // "&" is shown, not taken as a mnemonic mark.
    QCOMPARE(section->header()->text(), QStringLiteral("About && updates"));

    QTest::mouseClick(section->header(), Qt::LeftButton);
    QVERIFY(section->isExpanded());
    QVERIFY(panel->isVisible());
    QTest::mouseClick(section->header(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // Folding hides; the panel is the same one throughout.
    QCOMPARE(v.view->aboutPanel(), panel);
    QCOMPARE(v.view->findChildren<AboutUpdatesPanel *>().size(), 1);
}

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
