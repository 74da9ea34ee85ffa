#pragma once

#include <QToolButton>

namespace quolm::ui {

// One tab of a TabStrip: a checkable button, checked while its tab is the
// current one. Assistive technology hears a page tab that is selected or
// not, whose press action picks it like a click.
class TabButton final : public QToolButton {
    Q_OBJECT
public:
    explicit TabButton(QWidget *parent = nullptr);

    // Shows the text as written ("&" is a character, not a mnemonic) and
    // names the button by it.
    void setTabText(const QString &text);
    QString tabText() const { return m_text; }

private:
    QString m_text;
};

} // namespace quolm::ui
