#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace quolm::ui {

class CurrentLanguage;
class DeviceSettings;

// The language chat messages are translated into, chosen above a
// conversation. It is one device-wide preference: every selector and the
// settings view show the same choice, and a choice made here is stored at
// once. The languages are listed by their own names, which read the same in
// every interface language.
class TranslationTargetSelector final : public QWidget {
    Q_OBJECT
public:
    // Whether a line under the selector says what the choice changes.
    enum class Description { Hidden, Shown };

    TranslationTargetSelector(DeviceSettings &settings, CurrentLanguage &language,
                              Description description = Description::Hidden, QWidget *parent = nullptr);

    QComboBox *box() const { return m_box; }

private:
    void retranslate();
    void showTarget();

    DeviceSettings &m_settings;
    CurrentLanguage &m_language;
    QLabel *m_label;
    QComboBox *m_box;
    QLabel *m_description = nullptr;
};

} // namespace quolm::ui
