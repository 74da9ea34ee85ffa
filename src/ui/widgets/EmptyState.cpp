/*
 * Stacks a title, an optional description and at most one action in a centred column. The action
 * is either a button built here by setActionText() or a widget the caller hands to setAction().
 * Both ways pass through setAction(), which deletes the previous action, so the two kinds never
 * stand side by side.
 */
#include "ui/widgets/EmptyState.h"

#include "ui/widgets/ButtonText.h"
#include "ui/widgets/Heading.h"
#include "ui/widgets/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {

EmptyState::EmptyState(QWidget *parent)
    : QWidget(parent)
    , m_title(TextLabel::make("emptyStateTitle", "emptyTitle", this))
    , m_description(TextLabel::make("emptyStateDescription", "emptyDescription", this))
    , m_layout(new QVBoxLayout(this))
    , m_actionRow(new QHBoxLayout) {
    setProperty("role", QStringLiteral("lumak-empty"));
    Heading::mark(m_title);
    m_title->setAlignment(Qt::AlignHCenter);
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->hide();

    m_layout->setContentsMargins(24, 32, 24, 32);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_title);
    m_layout->addWidget(m_description);
    // Empty until an action arrives; an empty row takes no room.
    m_layout->addLayout(m_actionRow);
}

QString EmptyState::title() const {
    return m_title->text();
}

void EmptyState::setTitle(const QString &title) {
    m_title->setText(title);
    setAccessibleName(title);
}

void EmptyState::setDescription(const QString &description) {
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
    setAccessibleDescription(description);
}

void EmptyState::setActionText(const QString &text) {
    if (text.isEmpty()) {
        setAction(nullptr);
        return;
    }
    if (!m_button) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("emptyStateAction"));
        button->setProperty("variant", QStringLiteral("primary"));
        connect(button, &QPushButton::clicked, this, &EmptyState::actionTriggered);
        setAction(button);
        // Set after setAction(), which clears m_button; in the other order the pointer would be
        // lost and the next text would build another button.
        m_button = button;
    }
    // Reached for an existing button too, so a new text relabels it without a second connection.
    m_button->setText(ButtonText::literal(text));
    m_button->setAccessibleName(text);
}

void EmptyState::setAction(QWidget *action) {
    if (action == m_action)
        return;
    // The QPointer reads null if the action was already deleted elsewhere, and deleting null does
    // nothing.
    delete m_action.data();
    m_button = nullptr;
    m_action = action;
    if (!action)
        return;
    m_actionRow->setContentsMargins(0, 8, 0, 0);
    m_actionRow->addWidget(action, 0, Qt::AlignHCenter);
}

} // namespace quolm::ui
