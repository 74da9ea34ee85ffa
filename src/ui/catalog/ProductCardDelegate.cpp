/*
 * Draws a product card from the model's roles and turns clicks on its painted button into
 * detailsClicked(). paint() and editorEvent() build the same ProductCardLayout from the cell and
 * the font, so the area that reacts is the one drawn. Name and description go through
 * drawWrapped(), which limits them to the line counts the layout reserves, while the kind and the
 * price are elided to a single line.
 */
#include "ui/catalog/ProductCardDelegate.h"

#include "ui/catalog/ProductCardLayout.h"
#include "ui/catalog/ProductListModel.h"
#include "ui/widgets/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

namespace quolm::ui {
namespace {

constexpr qreal cardRadius = 12;
constexpr qreal buttonRadius = 8;

// alpha runs from 0, clear, to 255, opaque; the 8 and 18 used for the button are faint tints.
QColor tinted(const QColor &colour, int alpha) {
    QColor result = colour;
    result.setAlpha(alpha);
    return result;
}

// Text from the store, word-wrapped into at most maxLines lines of rect, the
// last one ending in "…" when more would follow. Never read as markup.
void drawWrapped(QPainter &painter, const QRect &rect, QString text, const QFont &font, int maxLines) {
    // A card has no room for blank lines between paragraphs.
    static const QRegularExpression paragraphs(QStringLiteral("\n{2,}"));
    // Runs of line feeds go first, then the single ones: "a\n\n\nb\nc" gives the three lines a, b
    // and c. In the other order the pattern would find nothing and the blank lines would stay.
    // QTextLayout breaks at a line separator, not at a line feed.
    text.replace(paragraphs, QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the card is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    layout.beginLayout();
    qreal y = 0;
    while (layout.lineCount() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        // The same step as ProductCardLayout uses to reserve the height, so maxLines lines fill
        // the rectangle exactly.
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    // Without a line, as with maxLines 0, lineAt() below would be asked for index -1.
    if (layout.lineCount() == 0)
        return;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    // With 90 characters and a last line that starts at 50 and holds 25, 75 is less than 90, so
    // text is left over.
    const bool more = last.textStart() + last.textLength() < text.size();
    painter.setFont(font);
    for (int i = 0; i < layout.lineCount() - (more ? 1 : 0); ++i)
        layout.lineAt(i).draw(&painter, QPointF(rect.left(), rect.top()));
    if (!more)
        return;
    // The last line shows its own words and "…", never the next line's.
    QString words = text.mid(last.textStart(), last.textLength());
    // Trailing breaks and spaces go, so that "…" stands right after the last word.
    while (!words.isEmpty() && (words.back() == QChar::LineSeparator || words.back().isSpace()))
        words.chop(1);
    if (words.isEmpty())
        return;
    const QString ellipsis(QChar(0x2026));
    // If the words fill the line and leave no room for "…", characters are dropped from the end
    // until it fits.
    const QString shown = metrics.horizontalAdvance(words + ellipsis) <= rect.width()
                              ? words + ellipsis
                              : metrics.elidedText(words + ellipsis, Qt::ElideRight, rect.width());
    painter.drawText(QRectF(rect.left(), rect.top() + last.y(), rect.width(), metrics.lineSpacing()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

ProductCardDelegate::ProductCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent) {}

QColor ProductCardDelegate::kindColour(const QString &kind) {
    // Any kind but these two, an empty one included, gets the accent colour.
    if (kind == QLatin1String("fun"))
        return palette::warning;
    if (kind == QLatin1String("companion"))
        return palette::info;
    return palette::accent;
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // A default QSize is -1 by -1 and so not valid; until setCellSize() is called the hint is the
    // minimum width and the height the font needs.
    if (m_cellSize.isValid())
        return m_cellSize;
    return {ProductCardLayout::minimumCardWidth, ProductCardLayout::cellHeight(option.font)};
}

void ProductCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    const ProductCardLayout layout(option.rect, option.font);
    const QString kind = index.data(ProductListModel::KindRole).toString();
    const QColor colour = kindColour(kind);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);

    // The view paints its cards with one painter, so pen, brush, font and render hint are put back
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward: an outline one pixel wide is centred on its path, so an edge at 10.5
    // covers pixel 10 fully instead of blurring over two.
    const QRectF card = QRectF(layout.card()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(focused ? palette::accent : palette::border, focused ? 2 : 1));
    painter->setBrush(hovered ? palette::surfaceRaised.lighter(110) : palette::surfaceRaised);
    painter->drawRoundedRect(card, cardRadius, cardRadius);
    // The kind's colour along the top edge.
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    // Starts and ends one corner radius inside, where the top edge is straight: a card rectangle
    // 299 wide gets a bar of 275.
    painter->drawRoundedRect(QRectF(card.left() + cardRadius, card.top(), card.width() - 2 * cardRadius, 3),
                             1.5, 1.5);

    const QFont small = ProductCardLayout::smallFont(option.font);
    painter->setFont(small);
    painter->setPen(colour);
    const QRect kindLine = layout.kindLine();
    painter->drawText(kindLine, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(index.data(ProductListModel::KindLineRole).toString(),
                                                     Qt::ElideRight, kindLine.width()));

    painter->setPen(palette::text);
    drawWrapped(*painter, layout.name(), index.data(Qt::DisplayRole).toString(),
                ProductCardLayout::nameFont(option.font), ProductCardLayout::nameLines);

    const QFont priceFont = ProductCardLayout::priceFont(option.font);
    painter->setFont(priceFont);
    painter->setPen(palette::text);
    painter->drawText(layout.price(), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(priceFont).elidedText(index.data(ProductListModel::PriceRole).toString(),
                                                         Qt::ElideRight, layout.price().width()));

    painter->setPen(palette::textMuted);
    drawWrapped(*painter, layout.description(), index.data(ProductListModel::ShortDescriptionRole).toString(),
                small, ProductCardLayout::descriptionLines);

    // A fun challenge has the filled challenge button; the others an outline.
    const QRectF button = QRectF(layout.button()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool challenge = kind == QLatin1String("fun");
    painter->setPen(QPen(challenge ? colour : palette::border, 1));
    // Hovering strengthens the outline button's tint; the challenge button keeps its fill, and
    // only the card around it lightens.
    painter->setBrush(challenge ? colour : tinted(palette::text, hovered ? 18 : 8));
    painter->drawRoundedRect(button, buttonRadius, buttonRadius);
    painter->setFont(ProductCardLayout::buttonFont(option.font));
    painter->setPen(challenge ? palette::bg : palette::text);
    painter->drawText(button, Qt::AlignCenter, m_buttonText);
    painter->restore();
}

bool ProductCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Elsewhere on the card, or with another button, false leaves the event to the view.
    if (mouse->button() != Qt::LeftButton ||
        !ProductCardLayout(option.rect, option.font).button().contains(mouse->position().toPoint()))
        return false;
    // A double click arrives as press, release, double click and release. The releases emit; the
    // double-click event over the button is only marked as handled.
    if (event->type() == QEvent::MouseButtonRelease)
        Q_EMIT detailsClicked(index);
    return true;
}

} // namespace quolm::ui
