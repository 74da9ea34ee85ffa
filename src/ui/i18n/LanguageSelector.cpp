#include "ui/i18n/LanguageSelector.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"

#include <QStyleOptionComboBox>
#include <QtMath>

#include <algorithm>

namespace quolm::ui {

namespace {

// Sized by a count of characters ("Bahasa Melayu" is the longest label)
// instead of by measuring every label: measuring the Chinese, Japanese and
// Korean names would load the large CJK fallback fonts at start-up even for
// a customer who reads English.
constexpr int labelCharacters = 13;

void fill(QComboBox &box) {
    box.setMinimumContentsLength(labelCharacters);
    for (const UiLanguage &lang : LanguageList::all()) {
        box.addItem(lang.label, lang.code);
        box.setItemData(box.count() - 1, lang.code, Qt::AccessibleDescriptionRole);
    }
}

} // namespace

LanguageSelector::LanguageSelector(CurrentLanguage &language, QWidget *parent)
    : QComboBox(parent)
    , m_language(language) {
    fill(*this);
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_language.change(itemData(index).toString()); });
    connect(&m_language, &CurrentLanguage::changed, this, &LanguageSelector::showCurrent);
    showCurrent();
}

void LanguageSelector::addLanguages(QComboBox &box) {
    box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fill(box);
}

QSize LanguageSelector::minimumSizeHint() const {
    // The size addLanguages' policy gives, worked out as that policy works it
    // out, without setting it: setting a policy builds the popup list at
    // once, and the selector is on the first screen. Room for the count of
    // characters and an icon, then the style's frame, padding and minimum.
    const QFontMetrics metrics = fontMetrics();
    const QSize icon = iconSize();
    const QSize contents(labelCharacters * metrics.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4,
                         std::max({qCeil(QFontMetricsF(metrics).height()), 14, icon.height()}) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize LanguageSelector::sizeHint() const {
    return minimumSizeHint();
}

void LanguageSelector::showCurrent() {
    setCurrentIndex(findData(m_language.code()));
}

} // namespace quolm::ui
