#pragma once

#include <QObject>

class QWidget;

namespace quolm::app {

// Tells when a widget is painted for the first time: `painting` is emitted
// as the first paint event reaches it, before it paints, and never again.
// A child of the widget, so it ends with it.
class FirstPaintWatch final : public QObject {
    Q_OBJECT
public:
    explicit FirstPaintWatch(QWidget &widget);

Q_SIGNALS:
    void painting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quolm::app
