/*
 * Paints an order as a rounded card directly from the model's roles. sizeHint() adds up the same
 * three text lines, paddings and gaps that paint() places, so a changed distance or font scale has
 * to be changed in both. In paint() the first and last lines are filled from the right: what
 * stands there takes its full width, and the text on the left is elided to what remains.
 * statusColour() turns a status class into the colour of the pill.
 */
#include "ui/orders/OrderCardDelegate.h"

#include "ui/orders/OrderListModel.h"
#include "ui/widgets/PaintedPill.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ScaledFont.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <initializer_list>

namespace quolm::ui {
namespace {

// The space between cards belongs to the row: sizeHint() adds it and paint() takes it off the
// bottom again.
constexpr int cardGap = 6;
constexpr int padding = 14;
constexpr qreal radius = 10;

// A status or count in its own colour on a faint fill of it.
int drawPill(QPainter &painter, int right, int centreY, const QString &text, const QColor &colour,
             const QFont &font) {
    QColor fill = colour;
    // 40 of 255 is about 16 percent opacity, so the text in the full colour stays readable on its
    // own fill.
    fill.setAlpha(40);
    return PaintedPill::draw(painter, right, centreY, text, fill, colour, font);
}

} // namespace

OrderCardDelegate::OrderCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent) {}

QColor OrderCardDelegate::statusColour(const QString &statusClass) {
    // Cuts the seven characters of "status-", so "status-completed" becomes "completed" and gets
    // the muted colour. The prefix is not checked: a bare "completed" would leave "ed" and fall
    // through to the info colour. The codes are compared in lower case.
    const QString code = statusClass.mid(int(qstrlen("status-")));
    const auto any = [&code](std::initializer_list<const char *> codes) {
        return std::any_of(codes.begin(), codes.end(),
                           [&code](const char *c) { return code == QLatin1StringView(c); });
    };
    if (any({"team_ready", "in_progress", "target_reached"}))
        return palette::success;
    if (any({"awaiting_confirmation", "after_sales"}))
        return palette::warning;
    if (any({"issue", "exception", "cancelled"}))
        return palette::danger;
    if (any({"completed", "refunded"}))
        return palette::textMuted;
    // Confirmed, pending, contacting, dispatching and any code not known yet.
    return palette::info;
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    const QFontMetrics small(ScaledFont::of(option.font, 0.8));
    const QFontMetrics title(ScaledFont::of(option.font, 1.1, QFont::DemiBold));
    const QFontMetrics body(option.font);
    // With line heights of 14, 20 and 17 this is 28 + 14 + 6 + 20 + 6 + 17 + 6 = 97. It depends on
    // the font alone, so every row drawn in the same font has the same height.
    const int height = padding * 2 + small.height() + 6 + title.height() + 6 + body.height() + cardGap;
    return {320, height};
}

void OrderCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    // The view hands the same painter to row after row, so pen, brush, font and render hints are
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(0, 0, 0, -cardGap);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    // Keyboard focus shows as a thicker accent border and hovering as a lighter fill, so a card
    // can show both at once.
    painter->setPen(QPen(focused ? palette::accent : palette::border, focused ? 2 : 1));
    painter->setBrush(hovered ? palette::surfaceRaised.lighter(110) : palette::surfaceRaised);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const QRect inner = card.adjusted(padding, padding, -padding, -padding);
    const QFont smallFont = ScaledFont::of(option.font, 0.8, QFont::DemiBold);
    const QFont titleFont = ScaledFont::of(option.font, 1.1, QFont::DemiBold);
    const QFontMetrics small(smallFont);
    const QFontMetrics title(titleFont);
    const QFontMetrics body(option.font);

    // First line: the order number, and on the right the status and the
    // unread count.
    const int firstCentre = inner.top() + small.height() / 2;
    // The value returned becomes the new right limit for what is drawn further left on this line.
    int right =
        drawPill(*painter, inner.right(), firstCentre, index.data(OrderListModel::StatusTextRole).toString(),
                 statusColour(index.data(OrderListModel::StatusClassRole).toString()), smallFont);
    const QString unread = index.data(OrderListModel::UnreadTextRole).toString();
    // The unread pill ends 8 pixels left of the status pill. Without a text there is no pill, and
    // the order number gets that room.
    if (!unread.isEmpty())
        right = drawPill(*painter, right - 8, firstCentre, unread, palette::accent, smallFont);
    painter->setFont(smallFont);
    painter->setPen(palette::textMuted);
    // The box and the elision use the same width, so a long order number ends in "…" before it
    // reaches the pills.
    painter->drawText(QRect(inner.left(), inner.top(), right - inner.left() - 8, small.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      small.elidedText(index.data(OrderListModel::OrderNumberRole).toString(), Qt::ElideRight,
                                       right - inner.left() - 8));

    // The package.
    const int titleTop = inner.top() + small.height() + 6;
    painter->setFont(titleFont);
    painter->setPen(palette::text);
    painter->drawText(
        QRect(inner.left(), titleTop, inner.width(), title.height()), Qt::AlignLeft | Qt::AlignVCenter,
        title.elidedText(index.data(OrderListModel::PackageRole).toString(), Qt::ElideRight, inner.width()));

    // Created, assigned, and the details hint on the right.
    const int lastTop = titleTop + title.height() + 6;
    const QString details = index.data(OrderListModel::DetailsTextRole).toString();
    // Measured first because the hint is never shortened; the facts on the left give way.
    const int detailsWidth = body.horizontalAdvance(details);
    painter->setFont(option.font);
    painter->setPen(palette::accent);
    painter->drawText(QRect(inner.right() - detailsWidth, lastTop, detailsWidth, body.height()),
                      Qt::AlignRight | Qt::AlignVCenter, details);
    const QString facts = index.data(OrderListModel::CreatedRole).toString() + QStringLiteral(" · ") +
                          index.data(OrderListModel::AssigneeRole).toString();
    // The 12 pixels keep the two texts apart: a card 320 wide has 292 inside the padding, and a
    // hint of 80 leaves 200 for the facts.
    const int factsWidth = inner.width() - detailsWidth - 12;
    painter->setPen(palette::textMuted);
    painter->drawText(QRect(inner.left(), lastTop, factsWidth, body.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, body.elidedText(facts, Qt::ElideRight, factsWidth));
    painter->restore();
}

} // namespace quolm::ui
