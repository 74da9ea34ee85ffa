#pragma once

#include "ui/orders/ChatPolicy.h"

#include <QString>

namespace quolm::ui {

class CurrentLanguage;

// The note under a team chat: why it is read-only, or until when it stays
// open. Support chats have none.
class ChatPolicyNote final {
public:
    enum class Kind { None, ReadOnly, OpenUntil };

    struct Note {
        Kind kind = Kind::None;
        QString text;
    };

    static Note forChannel(const QString &channel, const ChatPolicy &policy, const CurrentLanguage &language);
};

} // namespace quolm::ui
