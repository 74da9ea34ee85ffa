#pragma once

#include "ui/orders/ClientOrder.h"

#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quolm::ui {

class Avatar;
class Badge;
class CurrentLanguage;
class IssueComposer;
class OrdersViewState;
class ProgressBar;
class ServiceRequirements;
class TimelineList;

// The selected order in full: head, service requirements, completion review,
// actions, progress, next step and problem report, state notice, facts,
// times, timeline, team, chat and the client actions. Every part is updated
// in place from each new copy of the order, so typed text, focus and the
// scroll position survive polls and live events.
class OrderDetailView final : public QWidget {
    Q_OBJECT
public:
    OrderDetailView(const CurrentLanguage &language, OrdersViewState &state, QWidget *parent = nullptr);

    // Unread team or support messages of an order; none means none.
    void setUnreadCounter(std::function<int(const QString &orderId, const QString &channel)> counter);
    // Whether desktop voice can be served, and the voice operation that runs
    // ("order-<id>", "room-<id>" or "leave").
    void setVoiceState(bool desktopReady, const std::optional<QString> &joiningKey);
    // Panels that other parts of the client own, placed in their slots.
    void setCompletionPanel(QWidget *panel);
    void setChatPanel(QWidget *panel);

    void render(const ClientOrder &order);
    const std::optional<ClientOrder> &order() const { return m_order; }

Q_SIGNALS:
    void backRequested();
    void joinVoiceRequested(const ClientOrder &order);
    void voiceInBrowserRequested(const ClientOrder &order);
    void openConversationRequested(const QString &orderId, const QString &channel);
    void switchChannelRequested(const QString &channel);
    void issueSendRequested();

private:
    void renderHead(const ClientOrder &order);
    void renderProgress(const ClientOrder &order);
    void renderFacts(const ClientOrder &order);
    void renderTeam(const ClientOrder &order);
    void renderActions(const ClientOrder &order);
    void toggleIssue();
    QString say(const char *key) const;

    const CurrentLanguage &m_language;
    OrdersViewState &m_state;
    std::function<int(const QString &, const QString &)> m_unread;
    bool m_desktopVoiceReady = false;
    std::optional<QString> m_voiceJoiningKey;
    std::optional<ClientOrder> m_order;

    QPushButton *m_back;
    QLabel *m_number;
    QLabel *m_title;
    QLabel *m_status;
    ServiceRequirements *m_requirements;
    QVBoxLayout *m_completionSlot;
    QPushButton *m_joinVoice;
    QPushButton *m_messageTeam;
    QPushButton *m_contactSupport;
    QLabel *m_progressLabel;
    QLabel *m_progressValue;
    ProgressBar *m_progress;
    QLabel *m_nextStepLabel;
    QLabel *m_nextStep;
    QPushButton *m_reportIssue;
    IssueComposer *m_issue;
    QLabel *m_notice;
    QGridLayout *m_facts;
    QList<QLabel *> m_factLabels;
    QList<QLabel *> m_factValues;
    QLabel *m_timelineHeading;
    TimelineList *m_timeline;
    QLabel *m_teamHeading;
    QVBoxLayout *m_teamLayout;
    QList<QWidget *> m_memberRows;
    QLabel *m_teamArranged;
    QVBoxLayout *m_chatSlot;
    QPushButton *m_enterVoiceRoom;
    QPushButton *m_voiceInBrowser;
    QPushButton *m_teamChannel;
    Badge *m_teamUnread;
    QPushButton *m_supportChannel;
    Badge *m_supportUnread;
};

} // namespace quolm::ui
