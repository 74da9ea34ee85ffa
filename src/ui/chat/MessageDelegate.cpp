/*
 * Measures and paints chat messages as bubbles and handles clicks on their parts. A key made from
 * the row's data and width leads to a cached size, and from that size one function works out all
 * rectangles of the bubble. Painting, hit tests and the rectangle queries share this function, so
 * what is drawn and what is clicked agree. Wrapped bodies are kept apart from the sizes and in
 * smaller number, since a size is wanted for many rows and a layout only for painted ones.
 */
#include "ui/chat/MessageDelegate.h"

#include "ui/chat/MessageListModel.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ScaledFont.h"
#include "ui/widgets/TextAdvance.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quolm::ui {
namespace {

// The 8 px grid of the design: bubbles 8 px apart, 12 px off the sides.
constexpr int rowGap = 8;
constexpr int sideMargin = 12;
constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int headGap = 4;
constexpr int toggleGap = 4;
// Attachment chips: 4 px apart and from the body, text 8 px inside.
constexpr int attachmentGap = 4;
constexpr int chipPaddingX = 8;
constexpr int chipPaddingY = 3;
constexpr qreal chipRadius = 6;
constexpr int markerPadding = 6;
constexpr qreal radius = 10;
// A bubble takes at most this share of the row, so the two sides stay apart.
constexpr int widthPercent = 80;
constexpr int minimumBubbleWidth = 120;
// The design's disabled look.
constexpr qreal disabledOpacity = 0.4;
// Rows painted last whose wrapped bodies are kept: a few screens' worth.
constexpr int keptLayouts = 128;

// Bits joined in Key::state, so 3 is a translated message with a toggle. The toggle and the
// failure add to the height; the translation only widens the head.
enum State {
    Translated = 1,
    OffersToggle = 2,
    Failed = 4,
};

// The width rows are laid out for: the row's own, or the viewport's when a
// view asks without one.
int rowWidth(const QStyleOptionViewItem &option) {
    if (option.rect.width() > 0)
        return option.rect.width();
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(option.widget))
        return area->viewport()->width();
    // A width of 0 can still be laid out, because bubbleLimit() has a lower bound.
    return 0;
}

// A row of 500 has 476 between the margins, and 80 percent of that is 380. A row of 150 would give
// 100, so the minimum of 120 applies.
int bubbleLimit(int width) {
    return std::max(minimumBubbleWidth, (width - 2 * sideMargin) * widthPercent / 100);
}

// The room for text in the widest bubble: a limit of 380 leaves 356 between the paddings.
int wrapWidth(int width) {
    return std::max(paddingX, bubbleLimit(width) - 2 * paddingX);
}

// Line breaks as the server sends them, as QTextLayout takes them.
QString withLineSeparators(QString text) {
    // The pair has to go first, or each "\r\n" would turn into two breaks.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

} // namespace

// The geometry of one row in the coordinates of option.rect. The toggle and status rectangles stay
// null when the row has none, and an empty rectangle is neither painted nor hit. senderWidth is
// the full width of the name, before any shortening.
struct MessageDelegate::Bubble {
    Key key;
    QRect frame;
    QRect head;
    QPoint body;
    QList<QRect> chips;
    QRect toggle;
    QRect status;
    int senderWidth = 0;
    int timeWidth = 0;
};

MessageDelegate::MessageDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_layouts(keptLayouts) {}

MessageDelegate::~MessageDelegate() = default;

// Has to be called when the font changes: the key holds no font, so sizes and layouts made with
// the old one would still be found. The fonts themselves are renewed by fontsFor().
void MessageDelegate::clearCache() {
    m_sizes.clear();
    m_layouts.clear();
}

// The derived fonts are made once per base font, as row after row asks with the same one. The
// result refers to members, so a call with another base font changes what an earlier caller holds.
const MessageDelegate::Fonts &MessageDelegate::fontsFor(const QFont &base) const {
    if (!m_hasFonts || m_base != base) {
        m_hasFonts = true;
        m_base = base;
        m_fonts = {base, ScaledFont::of(base, 0.875, QFont::Normal),
                   ScaledFont::of(base, 0.875, QFont::DemiBold), ScaledFont::of(base, 0.75, QFont::DemiBold)};
    }
    return m_fonts;
}

MessageDelegate::Key MessageDelegate::keyOf(const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const {
    int state = 0;
    if (index.data(MessageListModel::TranslatedRole).toBool())
        state |= Translated;
    if (index.data(MessageListModel::OffersToggleRole).toBool())
        state |= OffersToggle;
    if (!index.data(MessageListModel::FailedTextRole).toString().isEmpty())
        state |= Failed;
    // The key carries the inputs of the height apart from the font, so a changed text, flag or
    // width simply misses the old entry. The number of attachments is enough, because chips are
    // equally high whatever their labels say.
    return {index.data(MessageListModel::IdentityRole).toString(), index.data(Qt::DisplayRole).toString(),
            state, int(index.data(MessageListModel::AttachmentsRole).toStringList().size()),
            rowWidth(option)};
}

QTextLayout *MessageDelegate::bodyLayout(const Key &key, const QFont &font, Size *size) const {
    // A kept layout does not carry its measures, so a caller that wants the size gets a fresh one.
    // sizeOf() does this only for keys it has no size for.
    if (QTextLayout *kept = m_layouts.object(key); kept && !size)
        return kept;
    ++m_layoutsMade;
    auto *layout = new QTextLayout(withLineSeparators(key.text), font);
    QTextOption wrapping;
    // Breaks inside a word when it is wider than the line, so a long link cannot run out of the
    // bubble.
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(wrapping);
    layout->setCacheEnabled(true);
    const int width = wrapWidth(key.width);
    const qreal leading = QFontMetricsF(font).leading();
    qreal y = 0;
    qreal widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // Lines are placed relative to the layout's own origin, so one layout can be drawn
        // wherever its row has scrolled to.
        line.setPosition(QPointF(0, y));
        // The height of a QTextLine leaves out the leading by default, so it is added here. A font
        // with a negative leading would otherwise pull the lines into each other.
        y += line.height() + std::max<qreal>(0, leading);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout->endLayout();
    if (size) {
        // Rounded up, so that a height of 40.3 gets 41 pixels and the last line is not cut.
        size->height = int(std::ceil(y));
        size->bodyWidth = std::min(width, int(std::ceil(widest)));
    }
    // The cache owns the layout from here on and may delete older ones to make room, so a returned
    // pointer should not be kept across another call.
    m_layouts.insert(key, layout);
    return layout;
}

MessageDelegate::Size MessageDelegate::sizeOf(const Key &key, const QFont &font,
                                              const QAbstractItemModel *model) const {
    if (const auto kept = m_sizes.constFind(key); kept != m_sizes.cend())
        return *kept;
    const Fonts &fonts = fontsFor(font);
    Size body;
    bodyLayout(key, fonts.body, &body);
    const QFontMetrics small(fonts.small);
    // This sum has to match the way bubbleOf() stacks the parts. With a small font 16 high and a
    // body of 40 it is 8 + 16 + 16 + 4 + 40 = 84; one chip adds 4 + 16 + 6 = 26, a toggle 24 and a
    // failure 16.
    int height = rowGap + 2 * paddingY + small.height() + headGap + body.height;
    height += key.attachments * (attachmentGap + small.height() + 2 * chipPaddingY);
    if (key.state & OffersToggle)
        height += toggleGap + small.height() + 4;
    if (key.state & Failed)
        height += small.height();
    // Rows of messages no longer shown are let go now and then.
    if (m_sizes.size() > 2 * (model ? model->rowCount() : 0) + 1024)
        m_sizes.clear();
    const Size size{height, body.bodyWidth};
    m_sizes.insert(key, size);
    return size;
}

QSize MessageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const Key key = keyOf(option, index);
    // Asks for the whole row, not the bubble's width, since bubbleOf() needs the space to choose a
    // side.
    return {key.width, sizeOf(key, option.font, index.model()).height};
}

// Finds the width from the widest part, then places the head and body from the top and the other
// parts from the bottom upwards. Both ends meet without overlap because sizeOf() added up the same
// heights.
MessageDelegate::Bubble MessageDelegate::bubbleOf(const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const {
    const Key key = keyOf(option, index);
    const Size size = sizeOf(key, option.font, index.model());
    const Fonts &fonts = fontsFor(option.font);
    const QFontMetrics small(fonts.small);
    const QFontMetrics smallBold(fonts.smallBold);
    const QFontMetrics marker(fonts.marker);

    Bubble bubble;
    bubble.key = key;
    bubble.senderWidth = smallBold.horizontalAdvance(index.data(MessageListModel::SenderRole).toString());
    bubble.timeWidth = small.horizontalAdvance(index.data(MessageListModel::TimeRole).toString());
    // The gaps of 8 are the steps paint() takes along the head, so they have to change together. A
    // sender of 60 and a time of 30 need 98; a language code of 16 brings that to 98 + 8 + 16 + 12
    // = 134.
    int headWidth = bubble.senderWidth + (bubble.timeWidth > 0 ? 8 + bubble.timeWidth : 0);
    if (key.state & Translated)
        headWidth += 8 + marker.horizontalAdvance(index.data(MessageListModel::LanguageRole).toString()) +
                     2 * markerPadding;
    int content = std::max(size.bodyWidth, headWidth);
    const int toggleWidth =
        (key.state & OffersToggle)
            ? small.horizontalAdvance(index.data(MessageListModel::ToggleTextRole).toString())
            : 0;
    const int statusWidth =
        (key.state & Failed)
            ? small.horizontalAdvance(index.data(MessageListModel::FailedTextRole).toString())
            : 0;
    const QStringList labels = index.data(MessageListModel::AttachmentsRole).toStringList();
    int chipsWidth = 0;
    for (const QString &label : labels)
        chipsWidth = std::max(chipsWidth, TextAdvance::of(fonts.small, label) + 2 * chipPaddingX);
    // No part can widen the bubble beyond its limit; paint() shortens a sender, chip label or
    // failure text that does not fit.
    content = std::min(std::max({content, toggleWidth, statusWidth, chipsWidth}), wrapWidth(key.width));
    const int width = std::max(minimumBubbleWidth, content + 2 * paddingX);

    // The customer's own on the far side: the right in a left-to-right
    // layout.
    const bool own = index.data(MessageListModel::FromClientRole).toBool();
    // In a right-to-left layout the comparison turns round: the customer's own bubbles go left and
    // the others right.
    const bool farRight = own == (option.direction == Qt::LeftToRight);
    const QRect row = option.rect;
    // QRect::right() is the last pixel inside, hence the 1. For a row from 0 to 499 and a bubble
    // of 200 this gives 288, which leaves 12 free on the right.
    const int left = farRight ? row.right() + 1 - sideMargin - width : row.left() + sideMargin;
    // Half of the gap lies above the bubble and half below, so two neighbours are a full gap
    // apart.
    bubble.frame = QRect(left, row.top() + rowGap / 2, width, size.height - rowGap);

    const QRect inner = bubble.frame.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    bubble.head = QRect(inner.left(), inner.top(), inner.width(), small.height());
    int y = bubble.head.bottom() + 1 + headGap;
    bubble.body = QPoint(inner.left(), y);
    // From here y runs upwards from the bottom edge, so the parts are placed in the reverse of
    // their order on screen.
    y = inner.bottom() + 1;
    if (key.state & Failed) {
        y -= small.height();
        bubble.status = QRect(inner.left(), y, inner.width(), small.height());
    }
    if (key.state & OffersToggle) {
        const int buttonHeight = small.height() + 4;
        y -= buttonHeight;
        // A little wider than its text, so the edges of the label are easy to click.
        bubble.toggle = QRect(inner.left(), y, std::min(inner.width(), toggleWidth + 8), buttonHeight);
        y -= toggleGap;
    }
    // The chips sit between the body and the button, the first on top.
    const int chipHeight = small.height() + 2 * chipPaddingY;
    bubble.chips.resize(labels.size());
    // Runs backwards because y moves up; that way the first label ends on top.
    for (qsizetype at = labels.size() - 1; at >= 0; --at) {
        y -= chipHeight;
        const int chipWidth =
            std::min(inner.width(), TextAdvance::of(fonts.small, labels.at(at)) + 2 * chipPaddingX);
        bubble.chips[at] = QRect(inner.left(), y, chipWidth, chipHeight);
        y -= attachmentGap;
    }
    return bubble;
}

QRect MessageDelegate::toggleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    return bubbleOf(option, index).toggle;
}

QRect MessageDelegate::attachmentRect(const QStyleOptionViewItem &option, const QModelIndex &index,
                                      int which) const {
    // QList::value() gives a null rectangle for a number outside the list.
    return bubbleOf(option, index).chips.value(which);
}

void MessageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
    const Bubble bubble = bubbleOf(option, index);
    const Fonts &fonts = fontsFor(option.font);
    const bool own = index.data(MessageListModel::FromClientRole).toBool();
    const bool translated = index.data(MessageListModel::TranslatedRole).toBool();

    // The view paints its rows with the same painter, so pen, font and opacity must not carry over
    // to the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = own ? palette::accent : palette::surfaceRaised;
    QColor edge = own ? palette::accent : palette::border;
    if (own) {
        fill.setAlpha(38);
        edge.setAlpha(140);
    }
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? palette::accent : edge, focused ? 2 : 1));
    painter->setBrush(fill);
    // A pen is centred on its path; the inset of half a pixel puts a line of 1 on whole pixels and
    // inside the frame.
    painter->drawRoundedRect(QRectF(bubble.frame).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Head: sender, time and the translation marker.
    const QRect &head = bubble.head;
    painter->setFont(fonts.smallBold);
    painter->setPen(own ? palette::accentHover : palette::text);
    const QFontMetrics smallBold(fonts.smallBold);
    painter->drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
                      smallBold.elidedText(index.data(MessageListModel::SenderRole).toString(),
                                           Qt::ElideRight, head.width()));
    // Starts from the unshortened width of the sender. A name that fills the head pushes x past
    // its end, and the time and the marker are then left out instead of painted over it.
    int x = head.left() + bubble.senderWidth + 8;
    if (bubble.timeWidth > 0 && x < head.right()) {
        painter->setFont(fonts.small);
        painter->setPen(palette::textMuted);
        painter->drawText(QRect(x, head.top(), head.right() - x, head.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(MessageListModel::TimeRole).toString());
        x += bubble.timeWidth + 8;
    }
    if (translated && x < head.right()) {
        const QString code = index.data(MessageListModel::LanguageRole).toString();
        const QFontMetrics marker(fonts.marker);
        const QRect pill(x, head.top() + (head.height() - marker.height() - 2) / 2,
                         marker.horizontalAdvance(code) + 2 * markerPadding, marker.height() + 2);
        QColor tint = palette::info;
        tint.setAlpha(45);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        painter->setFont(fonts.marker);
        painter->setPen(palette::info);
        painter->drawText(pill, Qt::AlignCenter, code);
    }

    // Body: plain text, wrapped as measured; a translation carries a bar in
    // the translation colour beside it.
    QTextLayout *layout = bodyLayout(bubble.key, fonts.body, nullptr);
    if (translated) {
        const QRectF bounds = layout->boundingRect();
        // The bar is 2 wide and centred in the padding, from 7 to 5 pixels left of the text.
        painter->fillRect(QRectF(bubble.body.x() - paddingX / 2.0 - 1, bubble.body.y(), 2, bounds.height()),
                          palette::info);
    }
    painter->setPen(palette::text);
    layout->draw(painter, bubble.body);

    if (!bubble.chips.isEmpty()) {
        const QStringList labels = index.data(MessageListModel::AttachmentsRole).toStringList();
        const QFontMetrics small(fonts.small);
        painter->setOpacity(m_attachmentsEnabled ? 1.0 : disabledOpacity);
        painter->setFont(fonts.small);
        painter->setPen(QPen(palette::info, 1));
        painter->setBrush(Qt::NoBrush);
        for (qsizetype at = 0; at < bubble.chips.size(); ++at) {
            const QRect &chip = bubble.chips.at(at);
            painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), chipRadius, chipRadius);
            const QRect text = chip.adjusted(chipPaddingX, 0, -chipPaddingX, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              small.elidedText(labels.value(at), Qt::ElideRight, text.width()));
        }
        // Set back at once, or the parts painted next would look disabled too.
        painter->setOpacity(1.0);
    }
    if (!bubble.toggle.isEmpty()) {
        const bool enabled = index.data(MessageListModel::ToggleEnabledRole).toBool();
        painter->setOpacity(enabled ? 1.0 : disabledOpacity);
        painter->setFont(fonts.small);
        painter->setPen(palette::info);
        painter->drawText(bubble.toggle, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(MessageListModel::ToggleTextRole).toString());
        painter->setOpacity(1.0);
    }
    if (!bubble.status.isEmpty()) {
        painter->setFont(fonts.small);
        painter->setPen(palette::danger);
        const QFontMetrics small(fonts.small);
        painter->drawText(bubble.status, Qt::AlignLeft | Qt::AlignVCenter,
                          small.elidedText(index.data(MessageListModel::FailedTextRole).toString(),
                                           Qt::ElideRight, bubble.status.width()));
    }
    // Parts are numbered chips first, then the toggle: with two chips, 0 and 1 are the chips and 2
    // is the toggle. A negative number means no part, and one past the toggle gives an empty
    // rectangle and no ring.
    if (focused && m_focusedPart >= 0) {
        // Where Enter goes on this row, ringed like the bubble, just outside
        // the part.
        const QRect part = m_focusedPart < bubble.chips.size()    ? bubble.chips.at(m_focusedPart)
                           : m_focusedPart == bubble.chips.size() ? bubble.toggle
                                                                  : QRect();
        if (!part.isEmpty()) {
            painter->setPen(QPen(palette::accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(part).adjusted(-1, -1, 1, 1), chipRadius + 1, chipRadius + 1);
        }
    }
    painter->restore();
}

bool MessageDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Worked out anew from the row as it is now, so the hit areas match what paint() would draw.
    const Bubble bubble = bubbleOf(option, index);
    if (bubble.toggle.contains(at)) {
        // Acts on the release. The press is reported as handled too, and so is a click on a
        // disabled toggle, which then has no effect.
        if (release && index.data(MessageListModel::ToggleEnabledRole).toBool()) {
            // The view has to use the message model directly: with a proxy in between the cast
            // gives null and nothing is toggled.
            if (auto *messages = qobject_cast<MessageListModel *>(model))
                messages->toggleTranslation(index.row());
        }
        return true;
    }
    for (int which = 0; which < bubble.chips.size(); ++which) {
        if (!bubble.chips.at(which).contains(at))
            continue;
        // Disabled chips take the click as well, but send no signal.
        if (release && m_attachmentsEnabled)
            Q_EMIT attachmentActivated(index, which);
        return true;
    }
    // Clicks elsewhere in the row are left to the view.
    return false;
}

} // namespace quolm::ui
