#pragma once

#include <QListView>

namespace quolm::ui {

class ConversationCardDelegate;
class ConversationListModel;

// The list of conversation cards. Each card holds two actions, its team and
// its support conversation; the current card has a current action, the team
// one when the card becomes current. Left and Right move between the two,
// Enter, Return and Space open the current one, a click opens the one under
// the mouse. A disabled action opens by neither. Every move of the current
// action is told to assistive technology.
class ConversationListView final : public QListView {
    Q_OBJECT
public:
    explicit ConversationListView(ConversationListModel &model, QWidget *parent = nullptr);

    // "team" or "support"; empty while no card is current.
    const QString &currentAction() const { return m_action; }
    void setCurrentAction(const QString &channel);
    // The focused action's text as assistive technology hears it: the card
    // and the action. Empty while no card is current.
    QString currentActionText() const;
    // The button of that channel on the card of index, in viewport
    // coordinates.
    QRect actionRect(const QModelIndex &index, const QString &channel) const;

Q_SIGNALS:
    void openConversationRequested(const QString &orderId, const QString &channel);
    void currentActionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool canOpen(const QModelIndex &index, const QString &channel) const;
    void activate(const QModelIndex &index, const QString &channel);
    // Tells the model and whoever listens; announce: assistive technology
    // too.
    void publishAction(bool announce);
    void announceFocus(const QModelIndex &index);

    ConversationListModel &m_model;
    ConversationCardDelegate *m_delegate;
    QString m_action;
};

} // namespace quolm::ui
