/*
 * Draws a conversation card from the roles of one model row and turns left clicks on its channel
 * buttons into actionClicked. Painting and mouse handling each build a ConversationCardLayout from
 * the row rectangle and font they are given, so both work with the same button rectangles. paint
 * goes from back to front: card, highlight, selection bar, order and package lines, then the two
 * buttons through drawAction. Texts and states come from the model, and nothing is kept here
 * between calls.
 */
#include "ui/chat/ConversationCardDelegate.h"

#include "ui/chat/ConversationAction.h"
#include "ui/chat/ConversationCardLayout.h"
#include "ui/chat/ConversationListModel.h"
#include "ui/orders/OrderCardDelegate.h"
#include "ui/widgets/PaintedPill.h"
#include "ui/widgets/Palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace quolm::ui {
namespace {

constexpr qreal cardRadius = 10;
constexpr qreal buttonRadius = 8;
// Disabled controls show at 40 % opacity.
constexpr qreal disabledOpacity = 0.4;

// Changes a copy, since the palette colours passed in are shared; alpha runs from 0, clear, to
// 255, opaque.
QColor tinted(const QColor &colour, int alpha) {
    QColor result = colour;
    result.setAlpha(alpha);
    return result;
}

// Fills each line from the right: the badge, state or time takes its width first, and the name or
// preview is elided into what is left. The painter is saved and restored, so the lower opacity of
// a disabled button does not carry over to what is drawn next.
void drawAction(QPainter &painter, const QRect &button, const ConversationAction &action, bool focused,
                const QFont &baseFont) {
    painter.save();
    if (!action.enabled)
        painter.setOpacity(disabledOpacity);
    painter.setPen(QPen(focused ? palette::accent : palette::border, focused ? 2 : 1));
    painter.setBrush(palette::surface);
    // Pulled in by 1 so that the focus pen, 2 wide and centred on the outline, stays inside the
    // button.
    painter.drawRoundedRect(QRectF(button).adjusted(1, 1, -1, -1), buttonRadius, buttonRadius);

    const QFont nameFont = ConversationCardLayout::nameFont(baseFont);
    const QFont smallFont = ConversationCardLayout::smallFont(baseFont);
    const QFontMetrics name(nameFont);
    const QFontMetrics small(smallFont);

    // The name, and on the right the unread badge or what pressing does.
    const QRect upper = ConversationCardLayout::upperLine(button, baseFont);
    // The right edge still free for the name; both branches move it left past what they drew and a
    // gap of 8.
    int right = upper.right();
    if (!action.badge.isEmpty()) {
        right = PaintedPill::draw(painter, right, upper.center().y(), action.badge, palette::accent,
                                  palette::bg, smallFont) -
                8;
    } else {
        const int width = small.horizontalAdvance(action.state);
        painter.setFont(smallFont);
        painter.setPen(action.enabled ? palette::accent : palette::textMuted);
        // QRect::right() is the last pixel inside, hence the + 1: a text 40 wide that ends on
        // pixel 200 starts at 161.
        painter.drawText(QRect(right - width + 1, upper.top(), width, upper.height()),
                         Qt::AlignRight | Qt::AlignVCenter, action.state);
        right -= width + 8;
    }
    painter.setFont(nameFont);
    painter.setPen(palette::text);
    // On a very narrow button the remainder can fall below 0; the name then gets no width instead
    // of a negative one.
    const int nameWidth = qMax(0, right - upper.left());
    painter.drawText(QRect(upper.left(), upper.top(), nameWidth, upper.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(action.title, Qt::ElideRight, nameWidth));

    // The last message, and when it came.
    const QRect lower = ConversationCardLayout::lowerLine(button, baseFont);
    painter.setFont(smallFont);
    painter.setPen(palette::textMuted);
    int previewRight = lower.right();
    if (!action.time.isEmpty()) {
        const int width = small.horizontalAdvance(action.time);
        painter.drawText(QRect(lower.right() - width + 1, lower.top(), width, lower.height()),
                         Qt::AlignRight | Qt::AlignVCenter, action.time);
        previewRight -= width + 8;
    }
    const int previewWidth = qMax(0, previewRight - lower.left());
    // Server text on one line: drawText breaks at line separators, and the
    // line would show whichever piece lands in its middle. Tabs and the other
    // spaces read as one plain space as well.
    QString preview = action.preview;
    for (QChar &character : preview) {
        if (character.isSpace())
            character = QLatin1Char(' ');
    }
    painter.drawText(QRect(lower.left(), lower.top(), previewWidth, lower.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     small.elidedText(preview, Qt::ElideRight, previewWidth));
    painter.restore();
}

} // namespace

ConversationCardDelegate::ConversationCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent) {}

QSize ConversationCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return ConversationCardLayout::sizeHint(option.font);
}

void ConversationCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    const ConversationCardLayout layout(option.rect, option.font);
    const bool highlighted = index.data(ConversationListModel::HighlightedRole).toBool();
    const bool selected = index.data(ConversationListModel::SelectedRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 wide outline on whole pixels, which keeps it sharp with
    // antialiasing on.
    const QRectF card = QRectF(layout.card()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor base = hovered ? palette::surfaceRaised.lighter(110) : palette::surfaceRaised;
    painter->setPen(QPen(highlighted ? palette::accent : palette::border, 1));
    painter->setBrush(base);
    painter->drawRoundedRect(card, cardRadius, cardRadius);
    // A second fill over the first, at alpha 22 of 255, tints the card while the hovered or plain
    // base still shows through.
    if (highlighted) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted(palette::accent, 22));
        painter->drawRoundedRect(card, cardRadius, cardRadius);
    }
    if (selected) {
        // The order whose conversation the pane shows.
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette::accent);
        // Starts and ends one corner radius in from the card's edges, so the bar runs along the
        // straight part of the side only: a card 150 high gets a bar of 130.
        painter->drawRoundedRect(
            QRectF(card.left(), card.top() + cardRadius, 3, card.height() - 2 * cardRadius), 1.5, 1.5);
    }

    const QFont smallFont = ConversationCardLayout::smallFont(option.font);
    QFont smallStrong = smallFont;
    smallStrong.setWeight(QFont::DemiBold);
    const QRect orderLine = layout.orderLine();
    const QString status = index.data(ConversationListModel::StatusTextRole).toString();
    const QColor statusColour =
        OrderCardDelegate::statusColour(index.data(ConversationListModel::StatusClassRole).toString());
    // Drawn before the order number, because the edge it returns decides how far the number may
    // reach: up to 8 short of the pill.
    const int statusLeft = PaintedPill::draw(*painter, orderLine.right(), orderLine.center().y(), status,
                                             tinted(statusColour, 40), statusColour, smallStrong);
    const QFontMetrics small(smallStrong);
    const int numberWidth = qMax(0, statusLeft - 8 - orderLine.left());
    painter->setFont(smallStrong);
    painter->setPen(palette::textMuted);
    painter->drawText(QRect(orderLine.left(), orderLine.top(), numberWidth, orderLine.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      small.elidedText(index.data(ConversationListModel::OrderNumberRole).toString(),
                                       Qt::ElideRight, numberWidth));

    const QFont titleFont = ConversationCardLayout::titleFont(option.font);
    const QRect packageLine = layout.packageLine();
    painter->setFont(titleFont);
    painter->setPen(palette::text);
    painter->drawText(
        packageLine, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(index.data(ConversationListModel::PackageRole).toString(),
                                           Qt::ElideRight, packageLine.width()));

    const QString focusedChannel = index.data(ConversationListModel::FocusedActionRole).toString();
    for (const QString &channel : {ConversationListModel::team, ConversationListModel::support}) {
        const auto action =
            index.data(ConversationListModel::actionRole(channel)).value<ConversationAction>();
        // The ring needs both the view's focus on this row and this channel as the model's current
        // action.
        drawAction(*painter, layout.button(channel), action, focused && focusedChannel == channel,
                   option.font);
    }
    painter->restore();
}

// Handles releases and double clicks of the left button itself and passes other event types to the
// base class. True consumes the event, false leaves it to the view.
bool ConversationCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Both event types that get past the check above are mouse events, so the cast holds.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QString channel =
        ConversationCardLayout(option.rect, option.font).channelAt(mouse->position().toPoint());
    // Outside both buttons the click stays the view's own.
    if (channel.isEmpty())
        return false;
    // A double click reaches the view as a press, a release, a double click
    // and a release: each release is one click, and the double click itself
    // must not open the row the view's way as well.
    if (event->type() == QEvent::MouseButtonRelease)
        Q_EMIT actionClicked(index, channel);
    return true;
}

} // namespace quolm::ui
