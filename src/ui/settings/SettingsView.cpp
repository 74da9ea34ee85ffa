#include "ui/settings/SettingsView.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"
#include "ui/i18n/LanguageSelector.h"
#include "ui/settings/AboutUpdatesPanel.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/TextSize.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/Card.h"
#include "ui/widgets/CollapsibleSection.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// One setting: its label and description on the left, its control on the
// right.
void addSettingRow(Card *card, QLabel *label, QLabel *hint, QWidget *control) {
    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    text->addWidget(label);
    text->addWidget(hint);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addLayout(text, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
}

void selectData(QComboBox *box, const QString &data) {
    box->setCurrentIndex(box->findData(data));
}

} // namespace

SettingsView::SettingsView(DeviceSettings &settings, CurrentLanguage &language, HostBridge &bridge,
                           Updater *updater, BusyState &busy, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_language(language) {
    // Also built on its own, outside the signed-in layout.
    Theme::addSignedInSheets();
    setObjectName(QStringLiteral("settingsView"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(buildHead());
    layout->addSpacing(4);
    layout->addWidget(buildLanguageCard());
    layout->addWidget(buildTranslationCard());
    layout->addWidget(buildVoiceCard());
    layout->addWidget(buildTextSizeCard());
    layout->addWidget(buildBackgroundCard());
    layout->addWidget(buildNotificationsCard());

    m_note = TextLabel::make("settingsNote", "muted", this);
    layout->addWidget(m_note);

    m_aboutSection = new CollapsibleSection(this);
    m_aboutSection->setObjectName(QStringLiteral("settingsAbout"));
    // The last card: the section folds it away, the panel lives as long as
    // the view.
    auto *aboutCard = new Card("settingsAboutCard", nullptr);
    m_about = new AboutUpdatesPanel(bridge, updater, busy, language, aboutCard);
    aboutCard->body()->addWidget(m_about);
    m_aboutSection->setContent(aboutCard);
    layout->addWidget(m_aboutSection);
    layout->addStretch();

    connect(&m_language, &CurrentLanguage::changed, this, &SettingsView::retranslate);
    connect(&m_settings, &DeviceSettings::textSizeChanged, this, &SettingsView::syncSettings);
    connect(&m_settings, &DeviceSettings::backgroundRunChanged, this, &SettingsView::syncSettings);
    connect(&m_settings, &DeviceSettings::notificationsChanged, this, &SettingsView::syncSettings);
    connect(&m_settings, &DeviceSettings::translationTargetChanged, this, &SettingsView::syncSettings);
    connect(&m_settings, &DeviceSettings::testMessageChanged, this, &SettingsView::renderTestMessage);

    retranslate();
}

QWidget *SettingsView::buildHead() {
    m_head = new HeadingBlock(this);
    m_head->setObjectName(QStringLiteral("settingsHead"));
    m_currentLanguage = m_head->addChip("settingsCurrentLanguage");
    return m_head;
}

QWidget *SettingsView::buildLanguageCard() {
    auto *card = new Card("settingsLanguageCard", this);
    m_languageTitle = TextLabel::make("settingsLanguageTitle", "eyebrow", card);
    m_languageLabel = TextLabel::make("settingsLanguageLabel", "fieldLabel", card);
    m_languageHint = TextLabel::make("settingsLanguageHint", "muted", card);
    m_languageBox = new LanguageSelector(m_language, card);
    m_languageBox->setObjectName(QStringLiteral("settingsLanguage"));
    card->body()->addWidget(m_languageTitle);
    // The label names the control for assistive technology.
    m_languageLabel->setBuddy(m_languageBox);
    addSettingRow(card, m_languageLabel, m_languageHint, m_languageBox);
    return card;
}

QWidget *SettingsView::buildTranslationCard() {
    auto *card = new Card("settingsTranslationCard", this);
    m_targetLabel = TextLabel::make("settingsTranslationTargetLabel", "fieldLabel", card);
    m_targetHint = TextLabel::make("settingsTranslationTargetHint", "muted", card);
    m_targetBox = new QComboBox(card);
    m_targetBox->setObjectName(QStringLiteral("settingsTranslationTarget"));
    LanguageSelector::addLanguages(*m_targetBox);
    // The label names the control for assistive technology.
    m_targetLabel->setBuddy(m_targetBox);
    addSettingRow(card, m_targetLabel, m_targetHint, m_targetBox);
    connect(m_targetBox, &QComboBox::activated, this,
            [this](int index) { m_settings.setTranslationTarget(m_targetBox->itemData(index).toString()); });
    return card;
}

QWidget *SettingsView::buildVoiceCard() {
    auto *card = new Card("settingsVoiceCard", this);
    m_voiceTitle = TextLabel::make("settingsVoiceTitle", "fieldLabel", card);
    m_voiceHint = TextLabel::make("settingsVoiceHint", "muted", card);
    m_openVoice = new QPushButton(card);
    m_openVoice->setObjectName(QStringLiteral("settingsOpenVoice"));
    // The button names itself; the title only heads the card.
    addSettingRow(card, m_voiceTitle, m_voiceHint, m_openVoice);
    connect(m_openVoice, &QPushButton::clicked, this, &SettingsView::openVoiceRequested);
    return card;
}

QWidget *SettingsView::buildTextSizeCard() {
    auto *card = new Card("settingsTextSizeCard", this);
    m_textSizeTitle = TextLabel::make("settingsTextSizeTitle", "eyebrow", card);
    m_textSizeLabel = TextLabel::make("settingsTextSizeLabel", "fieldLabel", card);
    m_textSizeHint = TextLabel::make("settingsTextSizeHint", "muted", card);
    m_textSizeBox = new QComboBox(card);
    m_textSizeBox->setObjectName(QStringLiteral("settingsTextSize"));
    for (const QString &value : TextSize::values())
        m_textSizeBox->addItem(QString(), value);
    card->body()->addWidget(m_textSizeTitle);
    // The label names the control for assistive technology.
    m_textSizeLabel->setBuddy(m_textSizeBox);
    addSettingRow(card, m_textSizeLabel, m_textSizeHint, m_textSizeBox);
    connect(m_textSizeBox, &QComboBox::activated, this,
            [this](int index) { m_settings.setTextSize(m_textSizeBox->itemData(index).toString()); });
    return card;
}

QWidget *SettingsView::buildBackgroundCard() {
    auto *card = new Card("settingsBackgroundCard", this);
    m_backgroundTitle = TextLabel::make("settingsBackgroundTitle", "eyebrow", card);
    m_backgroundLabel = TextLabel::make("settingsBackgroundRunLabel", "fieldLabel", card);
    m_backgroundHint = TextLabel::make("settingsBackgroundRunHint", "muted", card);
    m_backgroundToggle = new ToggleSwitch(card);
    m_backgroundToggle->setObjectName(QStringLiteral("settingsBackgroundRun"));
    card->body()->addWidget(m_backgroundTitle);
    // The label names the control for assistive technology.
    m_backgroundLabel->setBuddy(m_backgroundToggle);
    addSettingRow(card, m_backgroundLabel, m_backgroundHint, m_backgroundToggle);
    connect(m_backgroundToggle, &ToggleSwitch::clicked, this,
            [this](bool checked) { m_settings.setBackgroundRun(checked); });
    return card;
}

QWidget *SettingsView::buildNotificationsCard() {
    auto *card = new Card("settingsNotificationsCard", this);
    m_notificationsTitle = TextLabel::make("settingsNotificationsTitle", "eyebrow", card);
    m_notificationsLabel = TextLabel::make("settingsNotificationsLabel", "fieldLabel", card);
    m_notificationsHint = TextLabel::make("settingsNotificationsHint", "muted", card);
    m_notificationsToggle = new ToggleSwitch(card);
    m_notificationsToggle->setObjectName(QStringLiteral("settingsNotifications"));
    m_testNotification = new QPushButton(card);
    m_testNotification->setObjectName(QStringLiteral("settingsTestNotification"));
    m_testMessage = TextLabel::make("settingsTestMessage", "status", card);
    m_testMessage->hide();

    card->body()->addWidget(m_notificationsTitle);
    // The label names the control for assistive technology.
    m_notificationsLabel->setBuddy(m_notificationsToggle);
    addSettingRow(card, m_notificationsLabel, m_notificationsHint, m_notificationsToggle);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    actions->addWidget(m_testNotification);
    actions->addStretch();
    card->body()->addLayout(actions);
    card->body()->addWidget(m_testMessage);

    connect(m_notificationsToggle, &ToggleSwitch::clicked, this,
            [this](bool checked) { m_settings.setNotificationsEnabled(checked); });
    connect(m_testNotification, &QPushButton::clicked, &m_settings, &DeviceSettings::sendTestNotification);
    return card;
}

void SettingsView::retranslate() {
    const auto tr = [this](const char *key) { return m_language.translate(QString::fromLatin1(key)); };

    m_head->setEyebrow(QStringLiteral("QUOLM RARURI / ") + tr("nav.settings"));
    m_head->setTitle(tr("settings.title"));
    m_head->setDescription(tr("settings.languageDesc"));
    m_currentLanguage->setText(LanguageList::label(m_language.code()));

    m_languageTitle->setText(tr("settings.language"));
    m_languageLabel->setText(tr("settings.uiLanguage"));
    m_languageHint->setText(tr("settings.deviceOnly"));

    m_targetLabel->setText(tr("chat.target"));
    m_targetHint->setText(tr("chat.targetDesc"));

    m_voiceTitle->setText(tr("chat.voice"));
    m_voiceHint->setText(tr("chat.voiceDesc"));
    m_openVoice->setText(ButtonText::literal(tr("chat.openVoice")));

    m_textSizeTitle->setText(tr("settings.appearance"));
    m_textSizeLabel->setText(tr("settings.fontSize"));
    m_textSizeHint->setText(tr("settings.fontSizeDesc"));
    for (int i = 0; i < m_textSizeBox->count(); ++i)
        m_textSizeBox->setItemText(
            i, m_language.translate(TextSize::labelKey(m_textSizeBox->itemData(i).toString())));

    m_backgroundTitle->setText(tr("settings.behavior"));
    m_backgroundLabel->setText(tr("settings.backgroundRun"));
    m_backgroundHint->setText(tr("settings.backgroundRunDesc"));
    m_backgroundToggle->setStateTexts(tr("settings.backgroundRunOn"), tr("settings.backgroundRunOff"));

    m_notificationsTitle->setText(tr("settings.notifications"));
    m_notificationsLabel->setText(tr("settings.notifications"));
    m_notificationsHint->setText(tr("settings.notificationsDesc"));
    m_notificationsToggle->setStateTexts(tr("settings.notificationsOn"), tr("settings.notificationsOff"));
    m_testNotification->setText(ButtonText::literal(tr("settings.testNotification")));

    m_note->setText(tr("settings.note"));
    m_aboutSection->setTitle(tr("chat.about"));

    // Linux screen readers take a selector's name from its label relation;
    // elsewhere the name itself is asked for, so the selectors carry it too.
    m_languageBox->setAccessibleName(m_languageLabel->text());
    m_targetBox->setAccessibleName(m_targetLabel->text());
    m_textSizeBox->setAccessibleName(m_textSizeLabel->text());

    syncSettings();
    renderTestMessage();
}

void SettingsView::syncSettings() {
    selectData(m_targetBox, m_settings.translationTarget());
    selectData(m_textSizeBox, m_settings.textSize());
    m_backgroundToggle->setChecked(m_settings.backgroundRun());
    m_notificationsToggle->setChecked(m_settings.notificationsEnabled());
    m_testNotification->setEnabled(m_settings.notificationsEnabled());
}

void SettingsView::renderTestMessage() {
    const QString &key = m_settings.testMessageKey();
    m_testMessage->setText(key.isEmpty() ? QString() : m_language.translate(key));
    m_testMessage->setVisible(!key.isEmpty());
}

} // namespace quolm::ui
