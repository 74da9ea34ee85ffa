#include "ui/chat/TranslationTargetSelector.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageSelector.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/widgets/TextLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quolm::ui {

TranslationTargetSelector::TranslationTargetSelector(DeviceSettings &settings, CurrentLanguage &language,
                                                     Description description, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_language(language)
    , m_label(TextLabel::make("chatTranslationTargetLabel", "raruri-chat-translation", this))
    , m_box(new QComboBox(this)) {
    setObjectName(QStringLiteral("chatTranslationTarget"));
    m_box->setObjectName(QStringLiteral("chatTranslationTargetBox"));
    LanguageSelector::addLanguages(*m_box);
    // The label names the selector for assistive technology.
    m_label->setBuddy(m_box);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(row);
    if (description == Description::Shown) {
        m_description = TextLabel::make("chatTranslationTargetDesc", "muted", this);
        layout->addWidget(m_description);
    }

    // Only the customer's own choice is stored: showing the current target
    // must not write it back.
    connect(m_box, &QComboBox::activated, this,
            [this](int index) { m_settings.setTranslationTarget(m_box->itemData(index).toString()); });
    connect(&m_settings, &DeviceSettings::translationTargetChanged, this,
            &TranslationTargetSelector::showTarget);
    connect(&m_language, &CurrentLanguage::changed, this, &TranslationTargetSelector::retranslate);
    retranslate();
    showTarget();
}

void TranslationTargetSelector::retranslate() {
    m_label->setText(m_language.translate(QStringLiteral("chat.target")));
    // Linux screen readers take a selector's name from its label relation;
    // elsewhere the name itself is asked for, so the selector carries it too.
    m_box->setAccessibleName(m_label->text());
    if (m_description)
        m_description->setText(m_language.translate(QStringLiteral("chat.targetDesc")));
}

void TranslationTargetSelector::showTarget() {
    m_box->setCurrentIndex(m_box->findData(m_settings.translationTarget()));
}

} // namespace quolm::ui
