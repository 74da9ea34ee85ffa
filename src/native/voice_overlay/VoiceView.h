#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quolm::overlay {

// One caption line as the main window publishes it.
struct Caption {
    QString id;
    QString speaker;
    QString original;
    QString translation;
    double createdAt = 0; // milliseconds since the Unix epoch
    bool finalText = false;
    bool test = false;
};

// The voice room as the overlay windows show it.
struct VoiceView {
    std::optional<QString> room;
    QString status;
    bool muted = false;
    bool ptt = false;
    QString language;
    QList<Caption> captions;
};

} // namespace quolm::overlay
