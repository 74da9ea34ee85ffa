#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace quolm::ui {

// Where the parts of one conversation card go inside its row: the order
// line, the package, and the team and support buttons side by side. Painting
// and hit testing both ask it, so a click lands on the button it sees.
class ConversationCardLayout final {
public:
    ConversationCardLayout(const QRect &row, const QFont &font);

    static QSize sizeHint(const QFont &font);

    QRect card() const { return m_card; }
    // The order number on the left, the status on the right.
    QRect orderLine() const { return m_orderLine; }
    QRect packageLine() const { return m_packageLine; }
    // channel is "team" or "support".
    QRect button(const QString &channel) const;
    // Inside a button: its name and badge, then its preview and time.
    static QRect upperLine(const QRect &button, const QFont &font);
    static QRect lowerLine(const QRect &button, const QFont &font);
    // The channel of the button at that point; empty between and beside them.
    QString channelAt(const QPoint &point) const;

    static QFont smallFont(const QFont &font);
    static QFont titleFont(const QFont &font);
    static QFont nameFont(const QFont &font);

private:
    QRect m_card;
    QRect m_orderLine;
    QRect m_packageLine;
    QRect m_team;
    QRect m_support;
};

} // namespace quolm::ui
