#pragma once

#include <QComboBox>

namespace quolm::ui {

class CurrentLanguage;

// A selector of the eight interface languages, each option carrying its
// language code. It shows the current language and switches it when the
// customer picks another.
class LanguageSelector final : public QComboBox {
    Q_OBJECT
public:
    explicit LanguageSelector(CurrentLanguage &language, QWidget *parent = nullptr);

    // Fills any selector with the eight languages, each option carrying its
    // code, sized by a count of characters rather than by its labels.
    static void addLanguages(QComboBox &box);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void showCurrent();

    CurrentLanguage &m_language;
};

} // namespace quolm::ui
