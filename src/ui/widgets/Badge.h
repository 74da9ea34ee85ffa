#pragma once

#include <QLabel>

namespace quolm::ui {

// A count on a pill: hidden at 0 and below, "99+" above 99.
class Badge final : public QLabel {
    Q_OBJECT
public:
    explicit Badge(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }

    // The text a count shows; empty when the badge is hidden.
    static QString textFor(int count);

private:
    int m_count = 0;
};

} // namespace quolm::ui
