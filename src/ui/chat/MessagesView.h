#pragma once

#include "ui/chat/ConversationSummary.h"
#include "ui/chat/UnreadSummary.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quolm {
class Clock;
}

namespace quolm::ui {

class Badge;
class ConversationListModel;
class ConversationListView;
class CurrentLanguage;
class HeadingBlock;
class OrderStore;

// The messages view: the unread counts, the way into the pre-sales chat, one
// card per order with its team and support conversations, and beside the
// cards (below them in a narrow window) the conversation of the selected
// order, or a prompt to choose one.
class MessagesView final : public QWidget {
    Q_OBJECT
public:
    // From this width on (at the standard text size; more with larger text)
    // the cards and the conversation stand side by side.
    static constexpr int wideWidth = 860;

    MessagesView(const OrderStore &store, const CurrentLanguage &language, const Clock &clock,
                 QWidget *parent = nullptr);

    void setUnread(const UnreadSummary &unread);
    void setSummaries(const QHash<QString, ConversationSummary> &summaries);
    void setPresalesUnread(int count);
    // The view takes the panel and shows it while an order is selected; a
    // panel set before is deleted. Null removes it.
    void setConversationPanel(QWidget *panel);

    ConversationListModel &model() const { return *m_model; }
    ConversationListView &list() const { return *m_list; }
    bool isWide() const;

Q_SIGNALS:
    void openConversationRequested(const QString &orderId, const QString &channel);
    void presalesRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildOverview();
    QWidget *buildPresales();
    QWidget *buildConversations();
    void retranslate();
    void refresh();
    void updateCounts();
    void updateActionStatus();
    void followSelection();

    const OrderStore &m_store;
    const CurrentLanguage &m_language;
    UnreadSummary m_unread;
    int m_presalesUnread = 0;
    std::optional<QString> m_selected;

    HeadingBlock *m_head = nullptr;
    QLabel *m_unreadTotal = nullptr;
    QLabel *m_teamTitle = nullptr;
    QLabel *m_teamCount = nullptr;
    QLabel *m_teamCaption = nullptr;
    QLabel *m_supportTitle = nullptr;
    QLabel *m_supportCount = nullptr;
    QLabel *m_supportCaption = nullptr;
    QLabel *m_presalesTitle = nullptr;
    QLabel *m_presalesDescription = nullptr;
    QPushButton *m_presalesOpen = nullptr;
    Badge *m_presalesBadge = nullptr;
    QBoxLayout *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingText = nullptr;
    QLabel *m_empty = nullptr;
    ConversationListModel *m_model = nullptr;
    ConversationListView *m_list = nullptr;
    QLabel *m_actionStatus = nullptr;
    QStackedWidget *m_pane = nullptr;
    QLabel *m_prompt = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace quolm::ui
