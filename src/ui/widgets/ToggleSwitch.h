#pragma once

#include <QAbstractButton>

namespace quolm::ui {

// An on/off switch followed by a text that says the current state
// ("Enabled" / "Disabled"), so the state never rests on colour alone.
// It is a checkable button: `toggled` reports every change, `clicked` only
// the person's, whether made by mouse, keyboard or assistive technology.
// Name it through a label buddy or setAccessibleName.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setStateTexts(const QString &onText, const QString &offText);
    // The text shown for the current state.
    QString stateText() const { return isChecked() ? m_onText : m_offText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void updateDescription();

    QString m_onText;
    QString m_offText;
};

} // namespace quolm::ui
