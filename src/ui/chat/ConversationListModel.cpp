/*
 * Serves the store's orders as conversation cards, one row per order id, joined with the summaries
 * and unread counts. A change to any of these runs refresh, which computes the wanted rows and
 * brings the current ones to them in four steps: remove, append, reorder, update content. The
 * sequence matters, because reordering needs both lists to hold the same orders. Views see row
 * changes instead of a reset and so keep their current card. Language and focus are not stored in
 * the rows; data applies them when asked.
 */
#include "ui/chat/ConversationListModel.h"

#include "ui/chat/ConversationOrdering.h"
#include "ui/chat/ConversationPreview.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderStore.h"
#include "ui/widgets/Badge.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace quolm::ui {
namespace {

QStringList idsOf(const auto &rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (const auto &row : rows)
        ids.append(row.order.id);
    return ids;
}

std::optional<ConversationSummary> summaryOf(const QHash<QString, ConversationSummary> &summaries,
                                             const QString &orderId, const QString &channel) {
    const auto found = summaries.constFind(ConversationSummary::pairKey(orderId, channel));
    if (found == summaries.cend())
        return std::nullopt;
    return *found;
}

} // namespace

// The first rows are filled in directly, without insert signals, as no view can be attached yet.
ConversationListModel::ConversationListModel(const OrderStore &store, const CurrentLanguage &language,
                                             const Clock &clock, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_language(language)
    , m_clock(clock)
    , m_format(language.code())
    , m_rows(computeRows()) {
    connect(&m_store, &OrderStore::changed, this, &ConversationListModel::refresh);
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        m_format = LocaleFormat(code);
        emitAllChanged();
    });
}

// Runs the full refresh, because the summaries also feed the sorting: a new one can move a card as
// well as change its text.
void ConversationListModel::setSummaries(const QHash<QString, ConversationSummary> &summaries) {
    m_summaries = summaries;
    refresh();
}

void ConversationListModel::setUnread(const UnreadSummary &unread) {
    m_unread = unread;
    refresh();
}

void ConversationListModel::setFocusedAction(const QString &orderId, const QString &channel) {
    if (orderId == m_focusedOrder && channel == m_focusedChannel)
        return;
    const int before = rowOf(m_focusedOrder);
    m_focusedOrder = orderId;
    m_focusedChannel = orderId.isEmpty() ? QString() : channel;
    const int after = rowOf(m_focusedOrder);
    // Both the card that loses the current action and the one that gains it have to be repainted;
    // -1 stands for an order without a row.
    for (const int row : {before, after}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {FocusedActionRole, Qt::AccessibleTextRole});
    }
}

int ConversationListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ConversationListModel::actionRole(const QString &channel) {
    return channel == support ? SupportActionRole : TeamActionRole;
}

// Gives -1 for an empty id or one that has no row, which callers must check before making an
// index.
int ConversationListModel::rowOf(const QString &orderId) const {
    if (orderId.isEmpty())
        return -1;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).order.id == orderId)
            return int(row);
    }
    return -1;
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case OrderIdRole:
        return row.order.id;
    case OrderNumberRole:
        return QStringLiteral("ORDER #") + row.order.wooOrderId;
    case Qt::DisplayRole:
    case PackageRole:
        return row.order.packageName;
    case StatusTextRole:
        return OrderRules::orderStatusText(row.order, m_language.translator());
    case StatusClassRole:
        return QStringLiteral("status-") + row.order.statusCode().toLower();
    case UnreadRole:
        return row.teamUnread + row.supportUnread;
    // Counts both channels, so one unread support message is enough to highlight the card.
    case HighlightedRole:
        return row.teamUnread + row.supportUnread > 0;
    case SelectedRole:
        return row.selected;
    case FocusedActionRole:
        return row.order.id == m_focusedOrder ? m_focusedChannel : QString();
    case TeamActionRole:
        return QVariant::fromValue(action(index.row(), team));
    case SupportActionRole:
        return QVariant::fromValue(action(index.row(), support));
    case Qt::AccessibleTextRole:
        return accessibleText(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(OrderIdRole, "orderId");
    names.insert(StatusClassRole, "statusClass");
    names.insert(HighlightedRole, "highlighted");
    return names;
}

// Builds the button anew on each request, in the current language and with the current time from
// the clock. That is why a language change needs only dataChanged and no new rows.
ConversationAction ConversationListModel::action(int rowIndex, const QString &channel) const {
    const Row &row = m_rows.at(rowIndex);
    const auto tr = [this](const QString &key, const QVariantMap &params = {}) {
        return m_language.translate(key, params);
    };
    const bool isSupport = channel == support;
    const std::optional<ConversationSummary> &summary = isSupport ? row.support : row.team;
    ConversationAction action;
    action.channel = isSupport ? support : team;
    action.title = tr(isSupport ? QStringLiteral("messages.support") : QStringLiteral("messages.team"));
    action.preview = ConversationPreview::text(row.order, action.channel, summary, m_language.translator());
    // Without a summary the time stays empty, and the delegate then leaves the whole lower line to
    // the preview.
    if (summary)
        action.time =
            m_format.recentTime(QDateTime::fromString(summary->lastMessageAt, Qt::ISODateWithMs), m_clock);
    action.unread = isSupport ? row.supportUnread : row.teamUnread;
    action.badge = Badge::textFor(action.unread);
    // Only support can be unavailable; the team action is enabled for every order.
    action.enabled = !isSupport || row.order.supportAvailable;
    action.state =
        tr(action.enabled ? QStringLiteral("messages.open") : QStringLiteral("orders.unavailable"));

    QStringList parts{action.title, action.preview, action.time};
    if (action.unread > 0)
        parts.append(tr(QStringLiteral("messages.unreadTotal"), {{QStringLiteral("count"), action.unread}}));
    // An enabled action with unread messages is read with its count and no state. With none unread
    // the state takes the count's place, and a disabled action with unread messages has both.
    if (!action.enabled || action.unread == 0)
        parts.append(action.state);
    // Drops empty parts, such as the time before the first message, so that no separators follow
    // each other directly.
    parts.removeAll(QString());
    action.accessibleText = parts.join(QStringLiteral(", "));
    return action;
}

// Puts the order's own parts before the colon and one channel's action after it. The count before
// the colon covers both channels, the one after it only that channel: with 2 unread team messages
// and 1 from support, a card on its team action gives 3 and then 2.
QString ConversationListModel::accessibleText(int rowIndex) const {
    const Row &row = m_rows.at(rowIndex);
    QStringList card{QStringLiteral("ORDER #") + row.order.wooOrderId, row.order.packageName,
                     OrderRules::orderStatusText(row.order, m_language.translator())};
    const int unread = row.teamUnread + row.supportUnread;
    if (unread > 0)
        card.append(m_language.translate(QStringLiteral("messages.unreadTotal"),
                                         {{QStringLiteral("count"), unread}}));
    card.removeAll(QString());
    // A card is entered on its team action, so that is what a card other
    // than the current one offers.
    const QString focused =
        row.order.id == m_focusedOrder && !m_focusedChannel.isEmpty() ? m_focusedChannel : team;
    return card.join(QStringLiteral(", ")) + QStringLiteral(": ") + action(rowIndex, focused).accessibleText;
}

// Builds the wanted rows without touching m_rows, so that refresh can compare the two lists and
// announce the differences.
QList<ConversationListModel::Row> ConversationListModel::computeRows() const {
    const QList<ClientOrder> sorted = ConversationOrdering::sorted(m_store.orders(), m_summaries);
    const std::optional<QString> &selected = m_store.selectedOrderId();
    QList<Row> rows;
    rows.reserve(sorted.size());
    // Rows are known by their order id: a second copy of an order in the
    // list would have no row of its own to go to.
    QSet<QString> seen;
    for (const ClientOrder &order : sorted) {
        // The first copy in sorted order wins. reorderLike relies on this too, since it maps each
        // order id to a single row.
        if (seen.contains(order.id))
            continue;
        seen.insert(order.id);
        Row row;
        row.order = order;
        row.team = summaryOf(m_summaries, order.id, team);
        row.support = summaryOf(m_summaries, order.id, support);
        row.teamUnread = m_unread.unreadFor(order.id, team);
        row.supportUnread = m_unread.unreadFor(order.id, support);
        row.selected = selected && *selected == order.id;
        rows.append(row);
    }
    return rows;
}

void ConversationListModel::refresh() {
    const QList<Row> next = computeRows();
    removeMissing(next);
    appendNew(next);
    reorderLike(next);
    // Same orders in the same rows now: what remains is content.
    for (qsizetype row = 0; row < next.size(); ++row) {
        // Both lists have the same length here, so one row number fits both. Equal rows are
        // skipped and cause no repaint.
        if (!(m_rows.at(row) == next.at(row))) {
            m_rows[row] = next.at(row);
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
        }
    }
}

void ConversationListModel::removeMissing(const QList<Row> &next) {
    const QStringList nextIds = idsOf(next);
    const QSet<QString> keep(nextIds.cbegin(), nextIds.cend());
    // Runs backwards so that a removal does not shift the rows still to be checked: of A, B, C
    // with only A wanted, C goes from row 2 and then B from row 1.
    for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
        if (keep.contains(m_rows.at(row).order.id))
            continue;
        // Announced one row at a time, because the missing orders need not be neighbours.
        beginRemoveRows({}, int(row), int(row));
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

// Adds new orders at the end, whatever their wanted place, so that a single insert covers them
// all; reorderLike then moves them.
void ConversationListModel::appendNew(const QList<Row> &next) {
    const QStringList haveIds = idsOf(m_rows);
    const QSet<QString> have(haveIds.cbegin(), haveIds.cend());
    QList<Row> added;
    for (const Row &row : next) {
        if (!have.contains(row.order.id))
            added.append(row);
    }
    if (added.isEmpty())
        return;
    const int first = int(m_rows.size());
    // The last row is inclusive: two orders added to five rows are announced as 5 to 6.
    beginInsertRows({}, first, first + int(added.size()) - 1);
    m_rows.append(added);
    endInsertRows();
}

// Needs m_rows and next to hold the same order ids, as removeMissing and appendNew leave them: the
// new list is sized by the old one, and an id unknown to next would land on row 0. Only positions
// change here; refresh compares the contents afterwards.
void ConversationListModel::reorderLike(const QList<Row> &next) {
    const QStringList before = idsOf(m_rows);
    const QStringList after = idsOf(next);
    if (before == after)
        return;
    // A move of rows, not a reset: the view's current card and every other
    // persistent index follow their order to its new row.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QHash<QString, int> newRow;
    for (qsizetype row = 0; row < after.size(); ++row)
        newRow.insert(after.at(row), int(row));
    QList<Row> moved(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        moved[newRow.value(row.order.id)] = row;
    // Fetched after layoutAboutToBeChanged, since views and selection models may create persistent
    // indexes in answer to that signal.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList to;
    to.reserve(persistent.size());
    // from still counts in the old order, so before gives its order id and newRow the new place:
    // when A, B, C becomes C, A, B, an index on row 0 moves to row 1.
    for (const QModelIndex &from : persistent)
        to.append(index(newRow.value(before.at(from.row()))));
    changePersistentIndexList(persistent, to);
    m_rows = std::move(moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ConversationListModel::emitAllChanged() {
    // An empty model has no first or last index to announce.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

} // namespace quolm::ui
