/*
 * Stacks a header button over one content widget and lets the header's checked flag be the only
 * record of whether the section is open. Clicks and setExpanded() both change that flag, whose
 * toggled signal runs sync() to show or hide the content and then emits expandedChanged().
 * Listeners therefore find the content already updated.
 */
#include "ui/widgets/CollapsibleSection.h"

#include "ui/widgets/ButtonText.h"
#include "ui/widgets/DisclosureButton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace quolm::ui {

CollapsibleSection::CollapsibleSection(QWidget *parent)
    : QWidget(parent) {
    setProperty("role", QStringLiteral("collapsible"));
    setAttribute(Qt::WA_StyledBackground);

    m_header = new DisclosureButton(this);
    m_header->setObjectName(QStringLiteral("collapsibleHeader"));
    m_header->setProperty("role", QStringLiteral("collapsibleHeader"));
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_header);

    connect(m_header, &QToolButton::toggled, this, [this](bool expanded) {
        sync();
        Q_EMIT expandedChanged(expanded);
    });
    sync();
}

void CollapsibleSection::setTitle(const QString &title) {
    // A button text reads "&" as a mnemonic mark; the title is plain text.
    m_header->setText(ButtonText::literal(title));
    m_header->setAccessibleName(title);
}

void CollapsibleSection::setContent(QWidget *content) {
    // Passing the current widget again must not reach the delete below.
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        layout()->addWidget(m_content);
    }
    // New content takes the header's present state, so it stays hidden in a folded section.
    sync();
}

bool CollapsibleSection::isExpanded() const {
    return m_header->isChecked();
}

void CollapsibleSection::setExpanded(bool expanded) {
    // setChecked() emits toggled only on a real change, so repeating the value sends no
    // expandedChanged().
    m_header->setChecked(expanded);
}

void CollapsibleSection::sync() {
    if (m_content)
        m_content->setVisible(m_header->isChecked());
}

} // namespace quolm::ui
