#pragma once

#include "ui/chat/MessageTranslations.h"
#include "ui/chat/OrderMessage.h"
#include "ui/i18n/LocaleFormat.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <optional>

namespace quolm::ui {

class CurrentLanguage;

// The messages of one conversation, oldest first, one row each, with what
// their translations show. A reload changes rows in place: rows whose id
// stays keep their place (and the view its scroll position), new ones are
// inserted and gone ones removed, so a conversation is never reset once it
// shows something.
class MessageListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The own-sender text for the customer's own (see setSenderTexts),
        // else the sender's display name or, without one, the staff text.
        SenderRole = Qt::UserRole + 1,
        FromClientRole,
        // Hour and minute of `createdAt` in local time; empty when unreadable.
        TimeRole,
        // The shown text (Qt::DisplayRole) is the translation into LanguageRole.
        TranslatedRole,
        LanguageRole,
        OffersToggleRole,
        ToggleEnabledRole,
        ToggleTextRole,
        BusyRole,
        // "translation.failed" while the last request failed, else empty.
        FailedTextRole,
        MessageIdRole,
        OriginalTextRole,
        // The translations' identity of the message.
        IdentityRole,
        // QStringList: the labels of the message's file buttons, in order.
        AttachmentsRole,
    };

    MessageListModel(MessageTranslations &translations, const CurrentLanguage &language,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A reload: rows of ids shown before and after keep their place (and
    // change when their content did), the others are inserted or removed.
    // Only a run of ids at the start and one at the end are matched, which
    // covers the reloads a conversation sees: messages appended at the end,
    // the same list, one gone or edited.
    void setMessages(QList<OrderMessage> messages);
    void clear();
    const QList<OrderMessage> &messages() const { return m_messages; }
    const OrderMessage &messageAt(int row) const { return m_messages.at(row); }
    // The row of that id, or -1.
    int rowOf(const QString &messageId) const { return m_rows.value(messageId, -1); }

    // The translate button of that row.
    void toggleTranslation(int row);

    // Who the rows say sent them: the dictionary key of the customer's own
    // messages ("orders.you" until set) and the text of a staff message
    // whose sender has no display name (empty until set). Another chat
    // reusing the list names its sides its own way.
    void setSenderTexts(QString ownKey, QString staffFallback);

private:
    // What the row shows that costs something to work out, made on first
    // use and dropped whenever it may have changed.
    struct Shown {
        QString identity;
        std::optional<MessageTranslations::Display> display;
        std::optional<QString> time;
    };

    const MessageTranslations::Display &displayAt(int row) const;
    const QString &timeAt(int row) const;
    QString senderAt(int row) const;
    QString accessibleTextAt(int row) const;
    QString identityOf(const OrderMessage &message) const;

    void replaceRow(int row, OrderMessage message);
    void indexRows(int from);
    void retainShown();
    void changeAll();
    void onTranslationChanged(const QString &messageId);
    void onTranslationsReset();

    MessageTranslations &m_translations;
    const CurrentLanguage &m_language;
    LocaleFormat m_format;
    QList<OrderMessage> m_messages;
    mutable QList<Shown> m_shown;
    // By id text; of two rows with one id the later.
    QHash<QString, int> m_rows;
    // Some id is on more than one row (the server sent it twice).
    bool m_duplicateIds = false;
    // The account key the identities were made with.
    QString m_identityKey;
    QString m_ownSenderKey = QStringLiteral("orders.you");
    QString m_staffFallback;
};

} // namespace quolm::ui
