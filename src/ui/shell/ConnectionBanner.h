#pragma once

#include "ui/shell/ConnectionDisplay.h"

#include <QWidget>

class QLabel;

namespace quolm::ui {

class CurrentLanguage;

// The full-width line under the header while live updates are being
// restored ("reconnecting") or the services cannot be reached ("offline");
// hidden otherwise.
class ConnectionBanner final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionBanner(CurrentLanguage &language, QWidget *parent = nullptr);

    void setConnection(const ConnectionDisplay &display);

private:
    CurrentLanguage &m_language;
    ConnectionDisplay m_display;
    QLabel *m_title;
    QLabel *m_hint;
};

} // namespace quolm::ui
