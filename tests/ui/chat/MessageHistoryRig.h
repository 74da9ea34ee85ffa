#pragma once

#include "support/LoopbackApiRig.h"
#include "ui/chat/MessageListModel.h"
#include "ui/chat/MessageTranslations.h"
#include "ui/chat/OrderMessage.h"

#include <QList>
#include <QStyleOptionViewItem>

#include <memory>

namespace quolm::ui {
class MessageHistoryView;
}

namespace quolm::test {

// The messages of one conversation with their translations, behind a real
// core API client on a loopback server the test routes by path: what the
// history tests stand on.
struct MessageHistoryRig : LoopbackApiRig {
    static inline const QString translatePath = QStringLiteral("/api/v1/messages/translate");

    MessageHistoryRig();

    std::unique_ptr<ui::MessageTranslations> translations;
    std::unique_ptr<ui::MessageListModel> model;

    // A history of the model, that width wide, wrapping again at once.
    std::unique_ptr<ui::MessageHistoryView> view(int width) const;
    // What the view hands its delegate for that row.
    static QStyleOptionViewItem optionFor(const ui::MessageHistoryView &view, int row);

    // A message of 1 December 2026, 05:05 UTC; "client" is the customer.
    static ui::OrderMessage message(const QString &id, const QString &text,
                                    const QString &role = QStringLiteral("booster"),
                                    const QString &name = QStringLiteral("Mia"),
                                    const QString &createdAt = QStringLiteral("2026-12-01T05:05:00Z"));
    // Messages of many lengths, one and several lines, customer and staff
    // by turns; ids counted from firstId. The same for the same arguments.
    static QList<ui::OrderMessage> conversation(int count, int firstId = 1);

    // Signed in as website user 12, translating into Spanish; the server
    // answers "[es] " + the text + suffix, or with another target when
    // answeredLanguage says so.
    void serveTranslations(const QString &suffix = {}, const QString &answeredLanguage = QStringLiteral("es"),
                           bool held = false);
};

} // namespace quolm::test
