/*
 * Draws an order row as a card with a contact button and turns left-button releases on that button
 * into a signal. Painting and hit testing build their geometry through the same helper, from the
 * row rectangle, the font and the model's texts, so the area that reacts is the area drawn.
 * Nothing is kept between calls; the model is read again whenever a card is painted or a click is
 * tested.
 */
#include "ui/support/SupportOrderCardDelegate.h"

#include "ui/orders/OrderCardDelegate.h"
#include "ui/support/SupportOrderCardLayout.h"
#include "ui/support/SupportOrderListModel.h"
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

// The button text and badge set the button's width, and with it the room left for the text lines.
// They must be the same strings that paint draws, or the label and badge would no longer fit their
// places.
SupportOrderCardLayout layoutOf(const QRect &rect, const QFont &font, const QModelIndex &index) {
    return SupportOrderCardLayout(rect, font, index.data(SupportOrderListModel::ButtonTextRole).toString(),
                                  index.data(SupportOrderListModel::BadgeRole).toString());
}

// Elides with the metrics of the very font it draws in, so the text ends within the line. The font
// and pen stay set on the painter afterwards.
void drawLine(QPainter &painter, const QRect &line, const QString &text, const QFont &font,
              const QColor &colour) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, line.width()));
}

} // namespace

SupportOrderCardDelegate::SupportOrderCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent) {}

// The index is not used: rows with the same font get the same size, whatever their texts.
QSize SupportOrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return SupportOrderCardLayout::sizeHint(option.font);
}

// Here rect is the whole row, as in option.rect, and not the card: the layout takes off the gap
// below the card itself.
QRect SupportOrderCardDelegate::buttonRect(const QRect &rect, const QFont &font, const QModelIndex &index) {
    return layoutOf(rect, font, index).button();
}

void SupportOrderCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    const SupportOrderCardLayout layout = layoutOf(option.rect, option.font, index);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const bool enabled = index.data(SupportOrderListModel::ButtonEnabledRole).toBool();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette::border, 1));
    painter->setBrush(hovered ? palette::surfaceRaised.lighter(110) : palette::surfaceRaised);
    // A stroke is centred on its path, so the half-pixel inset keeps the 1-wide border inside the
    // card: with a left edge at 0 the path runs at 0.5 and the stroke covers 0 to 1.
    painter->drawRoundedRect(QRectF(layout.card()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);

    const QFont smallFont = SupportOrderCardLayout::smallFont(option.font);
    drawLine(*painter, layout.numberLine(), index.data(SupportOrderListModel::OrderNumberRole).toString(),
             smallFont, palette::textMuted);
    drawLine(*painter, layout.packageLine(), index.data(SupportOrderListModel::PackageRole).toString(),
             SupportOrderCardLayout::titleFont(option.font), palette::text);
    // The status keeps its colour from the orders list, so an order reads
    // the same in both views.
    drawLine(*painter, layout.statusLine(), index.data(SupportOrderListModel::StatusLineRole).toString(),
             option.font,
             OrderCardDelegate::statusColour(index.data(SupportOrderListModel::StatusClassRole).toString()));

    // This inner save confines the opacity to the button with its badge and label; the order's own
    // lines above are already drawn at full strength.
    painter->save();
    if (!enabled)
        painter->setOpacity(disabledOpacity);
    const QRect button = layout.button();
    painter->setPen(QPen(focused ? palette::text : palette::accent, focused ? 2 : 1));
    painter->setBrush(enabled ? palette::accent : palette::surface);
    // The inset of 1 makes room for the 2-wide focus ring, which then covers the outermost 2
    // pixels of the button without spilling over.
    painter->drawRoundedRect(QRectF(button).adjusted(1, 1, -1, -1), buttonRadius, buttonRadius);
    const QString badge = index.data(SupportOrderListModel::BadgeRole).toString();
    // The 8 has to match badgeGap in the layout. With the button's right() at 300 and a badge 24
    // wide, the label ends at 300 - 12 - 32 = 256, and 256 + 8 + 24 = 288 is 12 short of the
    // button's right(), the same as its padding.
    if (!badge.isEmpty())
        PaintedPill::draw(*painter,
                          layout.buttonText().right() + 8 +
                              SupportOrderCardLayout::badgeWidth(badge, option.font),
                          button.center().y(), badge, palette::bg, palette::text, smallFont);
    drawLine(*painter, layout.buttonText(), index.data(SupportOrderListModel::ButtonTextRole).toString(),
             SupportOrderCardLayout::buttonFont(option.font), enabled ? palette::bg : palette::textMuted);
    painter->restore();
    painter->restore();
}

bool SupportOrderCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The cast holds because only the two mouse event types get past the check above.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton ||
        !buttonRect(option.rect, option.font, index).contains(mouse->position().toPoint()))
        return false;
    // A double click reaches the view as a press, a release, a double click
    // and a release: each release is one click.
    if (event->type() == QEvent::MouseButtonRelease)
        Q_EMIT buttonClicked(index);
    // A double click on the button is also consumed here, though it emits nothing itself.
    return true;
}

} // namespace quolm::ui
