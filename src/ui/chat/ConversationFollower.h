#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quolm::ui {

class ConversationStore;
class OrderStore;

// Keeps the shown conversation loaded, and marks it read only while the
// customer looks at it: while the orders or the messages view shows a
// selected order its conversation loads, again whenever the view, the order,
// the channel or the window's activity changes, and so does a new message of
// it; only in the active window does the load mark it read, so nothing is
// ever marked read in the background. While the messages view shows, the
// conversation list reloads, again when the order, the channel or the
// activity changes.
class ConversationFollower final : public QObject {
    Q_OBJECT
public:
    enum class View { Other, Orders, Messages };

    ConversationFollower(ConversationStore &store, OrderStore &orders, QObject *parent = nullptr);

    void setSignedIn(bool signedIn);
    void setView(View view);
    void setActive(bool active);
    bool active() const { return m_active; }

    // A "message.created" event: the counts reload, and so does the shown
    // conversation when the event is about it (read only in the active
    // window).
    void messageCreated(const QString &orderId, const QString &channel);

    // Changes made while a hold lives load nothing by themselves: the one
    // who made them loads (opening a conversation loads it once, with read
    // marking, whatever the window's activity).
    class Hold {
    public:
        explicit Hold(ConversationFollower &follower);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        ConversationFollower &m_follower;
    };

private:
    // What the shown conversation's last load followed, or none.
    std::optional<QString> readKey() const;
    // What the conversation list follows while the messages view shows.
    std::optional<QString> listKey() const;
    void update();

    ConversationStore &m_store;
    OrderStore &m_orders;
    bool m_signedIn = false;
    View m_view = View::Other;
    bool m_active = false;
    int m_holds = 0;
    std::optional<QString> m_lastReadKey;
    std::optional<QString> m_lastListKey;
};

} // namespace quolm::ui
