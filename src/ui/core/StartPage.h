#pragma once

#include <QWidget>

namespace quolm::ui {

// The branded page the main window shows while the device session is being
// restored.
class StartPage final : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget *parent = nullptr);
};

} // namespace quolm::ui
