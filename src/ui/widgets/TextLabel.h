#pragma once

class QLabel;
class QString;
class QWidget;

namespace quolm::ui {

// The client's text lines: a word-wrapping label with an object name for
// tests and a style role ("title", "muted", "alert", …) for the theme.
// Its text is shown as written, never read as markup: names, e-mail
// addresses, codes and captions come from the server or from other people,
// and "<b>" or "<img src=…>" in them must stay characters.
class TextLabel {
public:
    // A null role leaves the label in the default text style.
    static QLabel *make(const char *name, const char *role, QWidget *parent);
    static QLabel *make(const QString &name, const char *role, QWidget *parent);
};

} // namespace quolm::ui
