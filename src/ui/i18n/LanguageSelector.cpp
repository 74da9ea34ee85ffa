#include "ui/i18n/LanguageSelector.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"

namespace quolm::ui {

LanguageSelector::LanguageSelector(CurrentLanguage &language, QWidget *parent)
    : QComboBox(parent)
    , m_language(language) {
    addLanguages(*this);
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_language.change(itemData(index).toString()); });
    connect(&m_language, &CurrentLanguage::changed, this, &LanguageSelector::showCurrent);
    showCurrent();
}

void LanguageSelector::addLanguages(QComboBox &box) {
    // Sized by a count of characters ("Bahasa Melayu" is the longest label)
    // instead of by measuring every label: measuring the Chinese, Japanese
    // and Korean names would load the large CJK fallback fonts at start-up
    // even for a customer who reads English.
    box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box.setMinimumContentsLength(13);
    for (const UiLanguage &lang : LanguageList::all()) {
        box.addItem(lang.label, lang.code);
        box.setItemData(box.count() - 1, lang.code, Qt::AccessibleDescriptionRole);
    }
}

void LanguageSelector::showCurrent() {
    setCurrentIndex(findData(m_language.code()));
}

} // namespace quolm::ui
