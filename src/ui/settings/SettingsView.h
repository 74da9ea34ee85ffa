#pragma once

#include "common/Updater.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace quolm::ui {

class AboutUpdatesPanel;
class BusyState;
class CollapsibleSection;
class CurrentLanguage;
class DeviceSettings;
class HeadingBlock;
class HostBridge;
class ToggleSwitch;

// The "settings" view: the device's own preferences, each applied the moment
// it changes, and the About & updates panel folded away at the end. The view
// only shows and edits DeviceSettings and the interface language; closing it
// changes nothing. The panel is created with the view and goes away with it.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(DeviceSettings &settings, CurrentLanguage &language, HostBridge &bridge, Updater *updater,
                 BusyState &busy, QWidget *parent = nullptr);

    AboutUpdatesPanel *aboutPanel() const { return m_about; }

Q_SIGNALS:
    // The voice languages and the push-to-talk key live in the voice view.
    void openVoiceRequested();

private:
    QWidget *buildHead();
    QWidget *buildLanguageCard();
    QWidget *buildTranslationCard();
    QWidget *buildVoiceCard();
    QWidget *buildTextSizeCard();
    QWidget *buildBackgroundCard();
    QWidget *buildNotificationsCard();

    void retranslate();
    void syncSettings();
    void renderTestMessage();

    DeviceSettings &m_settings;
    CurrentLanguage &m_language;

    HeadingBlock *m_head;
    QLabel *m_currentLanguage;

    QLabel *m_languageTitle;
    QLabel *m_languageLabel;
    QLabel *m_languageHint;
    QComboBox *m_languageBox;

    QLabel *m_targetLabel;
    QLabel *m_targetHint;
    QComboBox *m_targetBox;

    QLabel *m_voiceTitle;
    QLabel *m_voiceHint;
    QPushButton *m_openVoice;

    QLabel *m_textSizeTitle;
    QLabel *m_textSizeLabel;
    QLabel *m_textSizeHint;
    QComboBox *m_textSizeBox;

    QLabel *m_backgroundTitle;
    QLabel *m_backgroundLabel;
    QLabel *m_backgroundHint;
    ToggleSwitch *m_backgroundToggle;

    QLabel *m_notificationsTitle;
    QLabel *m_notificationsLabel;
    QLabel *m_notificationsHint;
    ToggleSwitch *m_notificationsToggle;
    QPushButton *m_testNotification;
    QLabel *m_testMessage;

    QLabel *m_note;
    CollapsibleSection *m_aboutSection;
    AboutUpdatesPanel *m_about;
};

} // namespace quolm::ui
