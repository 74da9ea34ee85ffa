#include "ui/settings/DeviceSettings.h"

#include "common/Detached.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"
#include "ui/settings/NotificationPermission.h"
#include "ui/settings/TextSize.h"

#include <QJsonObject>

namespace quolm::ui {
namespace {

const QString on = QStringLiteral("1");
const QString off = QStringLiteral("0");

void ignoreFailure(const QString &) {}

QCoro::Task<> sendBackgroundRun(QPointer<HostBridge> bridge, bool enabled) {
    if (!bridge)
        co_return;
    QJsonObject args{{QStringLiteral("enabled"), enabled}};
    auto task = bridge->invoke(QStringLiteral("set_background_run"), std::move(args));
    co_await std::move(task);
}

QCoro::Task<> askForPermission(QPointer<HostBridge> bridge) {
    auto task = NotificationPermission::ensure(std::move(bridge));
    co_await std::move(task);
}

} // namespace

DeviceSettings::DeviceSettings(Preferences &preferences, HostBridge &bridge, CurrentLanguage &language,
                               QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_bridge(&bridge)
    , m_language(language)
    , m_textSize(TextSize::standardSize)
    , m_translationTarget(language.code()) {}

void DeviceSettings::start() {
    m_started = true;
    applyTextSize(m_preferences.value(textSizeKey).value_or(QString()));
    // Only "1" turns background running on; only "0" turns notifications off.
    applyBackgroundRun(m_preferences.value(backgroundRunKey) == on);
    applyNotifications(m_preferences.value(notificationsKey) != off);
    const QString storedTarget = m_preferences.value(translationTargetKey).value_or(QString());
    m_translationTarget = LanguageList::contains(storedTarget) ? storedTarget : m_language.code();
    Q_EMIT translationTargetChanged(m_translationTarget);
    updateRootTextSize(true);
}

void DeviceSettings::tellHost() {
    if (m_hostTold || !m_bridge || !m_bridge->insideHost())
        return;
    m_hostTold = true;
    // The Host forgets the flag at exit, so it hears the value at every
    // start as well as on every change.
    runDetached(sendBackgroundRun(m_bridge, m_backgroundRun), ignoreFailure);
    if (m_notifications)
        runDetached(askForPermission(m_bridge), ignoreFailure);
}

void DeviceSettings::setTextSize(const QString &value) {
    applyTextSize(value);
    updateRootTextSize(false);
}

double DeviceSettings::rootTextSize() const {
    return TextSize::rootPixels(m_textSize, m_windowWidth);
}

void DeviceSettings::setWindowWidth(int width) {
    m_windowWidth = width;
    if (m_started)
        updateRootTextSize(false);
}

void DeviceSettings::setBackgroundRun(bool enabled) {
    applyBackgroundRun(enabled);
}

void DeviceSettings::setNotificationsEnabled(bool enabled) {
    applyNotifications(enabled);
}

void DeviceSettings::setTranslationTarget(const QString &code) {
    if (!LanguageList::contains(code))
        return;
    m_preferences.setValue(translationTargetKey, code);
    if (code == m_translationTarget)
        return;
    m_translationTarget = code;
    Q_EMIT translationTargetChanged(code);
}

void DeviceSettings::sendTestNotification() {
    runDetached(testNotification(), ignoreFailure);
}

QCoro::Task<> DeviceSettings::testNotification() {
    clearTestMessage();
    const quint64 epoch = m_testEpoch;
    QPointer<DeviceSettings> self(this);
    if (!m_bridge || !m_bridge->insideHost()) {
        setTestMessage(QStringLiteral("settings.notificationsDesktopOnly"));
        co_return;
    }
    QJsonObject args{
        {QStringLiteral("title"), m_language.translate(QStringLiteral("settings.testNotificationTitle"))},
        {QStringLiteral("body"), m_language.translate(QStringLiteral("settings.testNotificationBody"))},
    };
    bool sent = false;
    try {
        auto task = m_bridge->invoke(QStringLiteral("send_native_notification"), std::move(args));
        co_await std::move(task);
        sent = true;
    } catch (...) {
        sent = false;
    }
    if (!self)
        co_return;
    if (!sent) {
        // The answer does not change the outcome: asking only lets the
        // desktop offer its prompt where it has one.
        auto ask = NotificationPermission::ensure(m_bridge);
        co_await std::move(ask);
        if (!self)
            co_return;
    }
    if (epoch != m_testEpoch)
        co_return;
    setTestMessage(sent ? QStringLiteral("settings.testNotificationSent")
                        : QStringLiteral("settings.notificationsDenied"));
}

void DeviceSettings::clearTestMessage() {
    ++m_testEpoch;
    setTestMessage(QString());
}

void DeviceSettings::applyTextSize(const QString &value) {
    const QString resolved = TextSize::resolve(value);
    m_preferences.setValue(textSizeKey, resolved);
    if (resolved == m_textSize)
        return;
    m_textSize = resolved;
    Q_EMIT textSizeChanged(resolved);
}

void DeviceSettings::applyBackgroundRun(bool enabled) {
    m_preferences.setValue(backgroundRunKey, enabled ? on : off);
    const bool moved = enabled != m_backgroundRun;
    m_backgroundRun = enabled;
    if (m_hostTold && m_bridge)
        runDetached(sendBackgroundRun(m_bridge, enabled), ignoreFailure);
    if (moved)
        Q_EMIT backgroundRunChanged(enabled);
}

void DeviceSettings::applyNotifications(bool enabled) {
    m_preferences.setValue(notificationsKey, enabled ? on : off);
    const bool moved = enabled != m_notifications;
    m_notifications = enabled;
    clearTestMessage();
    if (enabled && m_hostTold && m_bridge)
        runDetached(askForPermission(m_bridge), ignoreFailure);
    if (moved)
        Q_EMIT notificationsChanged(enabled);
}

void DeviceSettings::updateRootTextSize(bool force) {
    const double pixels = rootTextSize();
    if (!force && pixels == m_rootTextSize)
        return;
    m_rootTextSize = pixels;
    Q_EMIT rootTextSizeChanged(pixels);
}

void DeviceSettings::setTestMessage(const QString &key) {
    if (key == m_testMessageKey)
        return;
    m_testMessageKey = key;
    Q_EMIT testMessageChanged(key);
}

} // namespace quolm::ui
