#pragma once

#include <QMetaType>
#include <QString>

namespace quolm::ui {

// What one of a conversation card's two buttons shows: a channel of the
// order, who wrote last, when, and either the unread count or what pressing
// it does.
struct ConversationAction {
    // "team" or "support".
    QString channel;
    // The channel's name ("Team messages").
    QString title;
    QString preview;
    // When the last message came; empty before the first one.
    QString time;
    int unread = 0;
    // The unread count as a badge shows it; empty at 0.
    QString badge;
    // "Open", or "Unavailable" while the channel cannot be opened; shown in
    // place of an empty badge.
    QString state;
    bool enabled = true;
    // Everything above in one line, for assistive technology.
    QString accessibleText;

    bool operator==(const ConversationAction &) const = default;
};

} // namespace quolm::ui

Q_DECLARE_METATYPE(quolm::ui::ConversationAction)
