/*
 * Holds the list's filter and search and the problem report, and announces changes through
 * signals. Each setter returns early on an equal value, so writing back what was just read causes
 * no signal and no loop between view and state.
 */
#include "ui/orders/OrdersViewState.h"

namespace quolm::ui {

OrdersViewState::OrdersViewState(QObject *parent)
    : QObject(parent) {}

void OrdersViewState::setFilter(const QString &filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT listChanged();
}

void OrdersViewState::setSearch(const QString &search) {
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT listChanged();
}

void OrdersViewState::setIssueOpen(bool open) {
    if (m_issueOpen == open)
        return;
    m_issueOpen = open;
    Q_EMIT issueChanged();
}

void OrdersViewState::setIssueCategory(const QString &category) {
    if (m_issueCategory == category)
        return;
    m_issueCategory = category;
    Q_EMIT issueChanged();
}

void OrdersViewState::setIssueDetails(const QString &details) {
    const QString capped = details.left(maxDetailsLength);
    // Compares the cut text: with 1000 characters stored, one more typed at the end is cut off
    // again and nothing is emitted.
    if (m_issueDetails == capped)
        return;
    m_issueDetails = capped;
    Q_EMIT issueChanged();
}

void OrdersViewState::setIssueSending(bool sending) {
    if (m_issueSending == sending)
        return;
    m_issueSending = sending;
    Q_EMIT issueChanged();
    // Comes after issueChanged, for listeners that need only this flag.
    Q_EMIT issueSendingChanged(sending);
}

void OrdersViewState::setIssueFeedback(const QString &feedbackKey) {
    if (m_issueFeedback == feedbackKey)
        return;
    m_issueFeedback = feedbackKey;
    Q_EMIT issueChanged();
}

// Emits once for all fields, even if none differed. The sending flag is kept; only setIssueSending
// changes it.
void OrdersViewState::resetIssue() {
    m_issueOpen = false;
    m_issueCategory = defaultCategory;
    m_issueDetails.clear();
    m_issueFeedback.clear();
    Q_EMIT issueChanged();
}

void OrdersViewState::reset() {
    m_filter = QStringLiteral("all");
    m_search.clear();
    Q_EMIT listChanged();
    resetIssue();
}

} // namespace quolm::ui
