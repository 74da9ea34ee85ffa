#pragma once

#include <QFrame>

class QVBoxLayout;

namespace quolm::ui {

// A surface that groups one setting or one piece of content: raised from the
// window background, with a hairline border and rounded corners. Content
// goes into body(), top to bottom.
class Card final : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
    // With the object name tests and the theme find it by.
    Card(const char *name, QWidget *parent);

    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
};

} // namespace quolm::ui
