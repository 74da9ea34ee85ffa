/*
 * Sets up a message history for tests: the translations and the list model are built on the API
 * client and language of the base rig, and views are then made over that model. Messages are
 * generated by arithmetic on their ids, so a failing case can be repeated. The loopback server
 * answers translation requests only once serveTranslations() has set its route.
 */
#include "MessageHistoryRig.h"

#include "ui/chat/MessageHistoryView.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quolm::test {

// The translations come first because the model is built on them.
MessageHistoryRig::MessageHistoryRig() {
    translations = std::make_unique<ui::MessageTranslations>(*api);
    model = std::make_unique<ui::MessageListModel>(*translations, *language);
}

// The caller owns the view, but it stands on the rig's model and language, so the rig has to
// outlive it.
std::unique_ptr<ui::MessageHistoryView> MessageHistoryRig::view(int width) const {
    auto view = std::make_unique<ui::MessageHistoryView>(*model, *language);
    view->setRewrapDelay(0);
    view->resize(width, view->height());
    return view;
}

QStyleOptionViewItem MessageHistoryRig::optionFor(const ui::MessageHistoryView &view, int row) {
    QStyleOptionViewItem option;
    // initFrom() takes the palette, state and font metrics from the view, but its rectangle is
    // that of the whole widget and it sets no font, so these are filled in afterwards.
    option.initFrom(&view);
    option.rect = view.visualRect(view.model()->index(row, 0));
    option.font = view.font();
    option.widget = &view;
    return option;
}

ui::OrderMessage MessageHistoryRig::message(const QString &id, const QString &text, const QString &role,
                                            const QString &name, const QString &createdAt) {
    ui::OrderMessage message;
    // An id that is not a number becomes 0 here, while idText keeps it as written.
    message.id = id.toInt();
    message.idText = id;
    message.senderRole = role;
    message.senderDisplayName = name;
    message.createdAt = createdAt;
    message.message = text;
    return message;
}

QList<ui::OrderMessage> MessageHistoryRig::conversation(int count, int firstId) {
    static const QStringList words{
        QStringLiteral("queue"), QStringLiteral("rank"),     QStringLiteral("tonight"),
        QStringLiteral("карта"), QStringLiteral("准备好了"), QStringLiteral("match"),
        QStringLiteral("ok"),    QStringLiteral("boosting"), QStringLiteral("ありがとう")};
    QList<ui::OrderMessage> messages;
    for (int at = 0; at < count; ++at) {
        const int id = firstId + at;
        QStringList text;
        // Between 1 and 40 words: id 1 gives 8, id 17 gives 40 and id 40 gives 1. Ids must not be
        // negative, or the word index below would be too.
        const int length = 1 + (id * 7) % 40;
        for (int word = 0; word < length; ++word)
            text.append(words.at((id + word * 3) % words.size()));
        QString body = text.join(QLatin1Char(' '));
        if (id % 5 == 0)
            body += QStringLiteral("\nsecond line");
        // Ids 3, 6 and 9 are the customer's, with two staff messages between them.
        const bool own = id % 3 == 0;
        messages.append(message(QString::number(id), body,
                                own ? QStringLiteral("client") : QStringLiteral("booster"),
                                own ? QStringLiteral("Ann") : QStringLiteral("Mia")));
    }
    return messages;
}

void MessageHistoryRig::serveTranslations(const QString &suffix, const QString &answeredLanguage, bool held) {
    translations->setAccountKey(QStringLiteral("website:12"));
    translations->setTarget(QStringLiteral("es"));
    // The handler runs after this function has returned, so it captures its values by copy.
    server->route(translatePath, [suffix, answeredLanguage, held](const RoutedApiServer::Request &request) {
        const QString text =
            QJsonDocument::fromJson(request.body).object().value(QLatin1String("text")).toString();
        const QJsonObject answer{{QStringLiteral("translatedText"), QStringLiteral("[es] ") + text + suffix},
                                 {QStringLiteral("targetLanguage"), answeredLanguage}};
        RoutedApiServer::Answer reply{200, {}, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
        reply.held = held;
        return reply;
    });
}

} // namespace quolm::test
