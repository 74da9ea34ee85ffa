#pragma once

#include "ui/chat/ConversationSummary.h"
#include "ui/orders/ClientOrder.h"

#include <QString>

#include <optional>

namespace quolm::ui {

class Translator;

// The line a conversation card shows under a channel's name: who wrote last
// and what, or, before anyone wrote, what the channel is for.
class ConversationPreview final {
public:
    // channel is "team" or "support".
    static QString text(const ClientOrder &order, const QString &channel,
                        const std::optional<ConversationSummary> &summary, const Translator &translator);
};

} // namespace quolm::ui
