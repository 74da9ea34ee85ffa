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
    // Views that are rendered again and again set their texts through this:
    // a label that is given a new text lays out and repaints, even when the
    // text is the one it shows.
    static void setText(QLabel *label, const QString &text);
};

} // namespace quolm::ui
