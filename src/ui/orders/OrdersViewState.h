#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace quolm::ui {

// What the orders view remembers while the customer moves between views:
// the list filter and search, and the problem report being written. The
// shell builds the view anew on every visit; this state outlives it and is
// reset with the account.
class OrdersViewState final : public QObject {
    Q_OBJECT
public:
    // The problem categories, in the order the form offers them.
    static inline const QStringList categories{
        QStringLiteral("service_progress"), QStringLiteral("team_communication"),
        QStringLiteral("voice_connection"), QStringLiteral("order_payment"), QStringLiteral("other")};
    static inline const QString defaultCategory = QStringLiteral("service_progress");
    // The dictionary key of a category's name.
    static QString categoryKey(const QString &category) {
        return QStringLiteral("orders.issueCategory.%1").arg(category);
    }
    static constexpr int maxDetailsLength = 1000;

    explicit OrdersViewState(QObject *parent = nullptr);

    const QString &filter() const { return m_filter; }
    const QString &search() const { return m_search; }
    void setFilter(const QString &filter);
    void setSearch(const QString &search);

    bool issueOpen() const { return m_issueOpen; }
    const QString &issueCategory() const { return m_issueCategory; }
    const QString &issueDetails() const { return m_issueDetails; }
    bool issueSending() const { return m_issueSending; }
    // A dictionary key, or empty.
    const QString &issueFeedback() const { return m_issueFeedback; }
    void setIssueOpen(bool open);
    void setIssueCategory(const QString &category);
    // Longer details are cut at maxDetailsLength.
    void setIssueDetails(const QString &details);
    void setIssueSending(bool sending);
    void setIssueFeedback(const QString &feedbackKey);

    // Another order (or none) is selected: the report starts over.
    void resetIssue();
    // The account changed: everything starts over.
    void reset();

Q_SIGNALS:
    void listChanged();
    void issueChanged();
    void issueSendingChanged(bool sending);

private:
    QString m_filter = QStringLiteral("all");
    QString m_search;
    bool m_issueOpen = false;
    QString m_issueCategory = defaultCategory;
    QString m_issueDetails;
    bool m_issueSending = false;
    QString m_issueFeedback;
};

} // namespace quolm::ui
