#pragma once

#include "ui/chat/ConversationAction.h"
#include "ui/chat/ConversationSummary.h"
#include "ui/chat/UnreadSummary.h"
#include "ui/i18n/LocaleFormat.h"
#include "ui/orders/ClientOrder.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CurrentLanguage;
class OrderStore;

// The conversations of the messages view, one row per order, unread ones
// first and then by latest activity. Each row carries its order, the
// summaries of both channels and their unread counts. Rows are removed,
// inserted, moved and changed in place, never reset, so the list keeps its
// current card and scroll position through refreshes, live updates and a
// change of language.
class ConversationListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        OrderIdRole = Qt::UserRole + 1,
        // "ORDER #" and the store's order number.
        OrderNumberRole,
        PackageRole,
        StatusTextRole,
        // "status-" and the lower-cased status code.
        StatusClassRole,
        // Unread team and support messages together.
        UnreadRole,
        // The card has unread messages and stands out.
        HighlightedRole,
        // The store's selected order.
        SelectedRole,
        // The channel of the card's current action; empty on every card but
        // the current one.
        FocusedActionRole,
        // A ConversationAction each.
        TeamActionRole,
        SupportActionRole,
    };

    static inline const QString team = QStringLiteral("team");
    static inline const QString support = QStringLiteral("support");

    ConversationListModel(const OrderStore &store, const CurrentLanguage &language, const Clock &clock,
                          QObject *parent = nullptr);

    // By ConversationSummary::pairKey. They order the rows.
    void setSummaries(const QHash<QString, ConversationSummary> &summaries);
    // The unread counts the badges and the highlight show.
    void setUnread(const UnreadSummary &unread);
    // The card of that order has its current action on that channel; an empty
    // id moves it off every card.
    void setFocusedAction(const QString &orderId, const QString &channel);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ClientOrder &orderAt(int row) const { return m_rows.at(row).order; }
    // -1 when the order has no row.
    int rowOf(const QString &orderId) const;
    ConversationAction action(int row, const QString &channel) const;
    static int actionRole(const QString &channel);

    // Recomputes the rows from the store, the summaries and the counts.
    void refresh();

private:
    struct Row {
        ClientOrder order;
        std::optional<ConversationSummary> team;
        std::optional<ConversationSummary> support;
        int teamUnread = 0;
        int supportUnread = 0;
        bool selected = false;

        bool operator==(const Row &) const = default;
    };

    QList<Row> computeRows() const;
    void removeMissing(const QList<Row> &next);
    void appendNew(const QList<Row> &next);
    void reorderLike(const QList<Row> &next);
    void emitAllChanged();
    QString accessibleText(int row) const;

    const OrderStore &m_store;
    const CurrentLanguage &m_language;
    const Clock &m_clock;
    LocaleFormat m_format;
    QHash<QString, ConversationSummary> m_summaries;
    UnreadSummary m_unread;
    QString m_focusedOrder;
    QString m_focusedChannel;
    QList<Row> m_rows;
};

} // namespace quolm::ui
