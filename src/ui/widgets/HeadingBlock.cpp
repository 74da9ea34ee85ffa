/*
 * Lays out three text lines on the left and a row of added widgets at the top right. Each line
 * starts hidden, and its setter goes through setLine(), which stores the text and decides whether
 * the line shows. Chips are labels that enter the right-hand row through addAction(), like the
 * caller's own widgets.
 */
#include "ui/widgets/HeadingBlock.h"

#include "ui/widgets/TextLabel.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

QLabel *makeLine(const char *name, const char *role, QWidget *parent) {
    QLabel *label = TextLabel::make(name, role, parent);
    // An explicit hide holds when the block itself is shown; Qt then shows only children that were
    // not hidden by request.
    label->hide();
    return label;
}

} // namespace

HeadingBlock::HeadingBlock(QWidget *parent)
    : QWidget(parent) {
    setProperty("role", QStringLiteral("headingBlock"));
    m_eyebrow = makeLine("headingEyebrow", "eyebrow", this);
    m_title = makeLine("headingTitle", "headingTitle", this);
    m_description = makeLine("headingDescription", "muted", this);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(6);
    text->addWidget(m_eyebrow);
    text->addWidget(m_title);
    text->addWidget(m_description);

    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Stretch 1 against the actions' 0 gives the spare width to the text.
    layout->addLayout(text, 1);
    layout->addLayout(m_actions);
    layout->setAlignment(m_actions, Qt::AlignTop);
}

void HeadingBlock::setEyebrow(const QString &text) {
    setLine(m_eyebrow, text);
}

void HeadingBlock::setTitle(const QString &text) {
    setLine(m_title, text);
}

void HeadingBlock::setDescription(const QString &text) {
    setLine(m_description, text);
}

void HeadingBlock::addAction(QWidget *widget) {
    m_actions->addWidget(widget);
}

QLabel *HeadingBlock::addChip(const char *name) {
    QLabel *chip = TextLabel::make(name, "chip", this);
    // Without wrapping, the chip asks for the full width of its text.
    chip->setWordWrap(false);
    addAction(chip);
    return chip;
}

void HeadingBlock::setLine(QLabel *label, const QString &text) {
    label->setText(text);
    // A hidden line gives up its place in the layout, spacing included.
    label->setVisible(!text.isEmpty());
}

} // namespace quolm::ui
