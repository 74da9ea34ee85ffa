#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace quolm::ui {

// Where the parts of one card of the support orders tab go inside its row:
// the order number, the package and the status line on the left, the
// contact button with its badge on the right, as wide as its text. Painting
// and hit testing both ask it, so a click lands on the button it sees.
class SupportOrderCardLayout final {
public:
    // badge: the unread count as the button shows it, empty for none.
    SupportOrderCardLayout(const QRect &row, const QFont &font, const QString &buttonText,
                           const QString &badge);

    static QSize sizeHint(const QFont &font);

    QRect card() const { return m_card; }
    QRect numberLine() const { return m_numberLine; }
    QRect packageLine() const { return m_packageLine; }
    QRect statusLine() const { return m_statusLine; }
    QRect button() const { return m_button; }
    // Inside the button: where its text goes, and the badge's right edge.
    QRect buttonText() const { return m_buttonText; }

    static QFont smallFont(const QFont &font);
    static QFont titleFont(const QFont &font);
    static QFont buttonFont(const QFont &font);
    // The badge's width on a button in that font.
    static int badgeWidth(const QString &badge, const QFont &font);

private:
    QRect m_card;
    QRect m_numberLine;
    QRect m_packageLine;
    QRect m_statusLine;
    QRect m_button;
    QRect m_buttonText;
};

} // namespace quolm::ui
