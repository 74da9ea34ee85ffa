#pragma once

#include "ui/shell/ConnectionDisplay.h"
#include "ui/shell/ShellView.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace quolm::ui {

class Badge;
class CurrentLanguage;
class LanguageSelector;

// The header of the signed-in main area: "QUOLM RARURI CLIENT" over the
// view's title, and on the right the language selector, the connection chip,
// the bell (opens messages) and the profile button.
class ShellHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ShellHeader(CurrentLanguage &language, QWidget *parent = nullptr);

    void setView(ShellView view);
    void setConnection(const ConnectionDisplay &display);
    void setMessagesBadge(int count);
    // The website display name; its first character, upper-cased, shows on
    // the profile button ("Quolm" while none is known).
    void setDisplayName(const QString &name);

Q_SIGNALS:
    void viewChosen(ShellView view);

private:
    void retranslate();

    CurrentLanguage &m_language;
    ShellView m_view = ShellView::Home;
    ConnectionDisplay m_connection;
    QString m_displayName;
    QLabel *m_eyebrow;
    QLabel *m_title;
    LanguageSelector *m_languageBox;
    QLabel *m_chip;
    QToolButton *m_bell;
    Badge *m_bellBadge;
    QToolButton *m_profile;
};

} // namespace quolm::ui
