/*
 * Builds the problem report form and keeps it in step with OrdersViewState, which holds the
 * category, the details, the feedback key, and the open and sending flags. User edits go from the
 * widgets into the state, and render() carries the state and the translated texts back into the
 * widgets. The constructor leaves most texts empty, so render() has to run before the form is
 * shown. Sending is left to whoever listens to sendRequested(); the form only reflects the sending
 * flag.
 */
#include "ui/orders/IssueComposer.h"

#include "ui/i18n/Translator.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/widgets/BoundedTextEdit.h"
#include "ui/widgets/TextLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
IssueComposer::IssueComposer(OrdersViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_supportLabel(TextLabel::make("issueSupportLabel", "eyebrow", this))
    , m_title(TextLabel::make("issueTitle", "sectionTitle", this))
    , m_close(new QPushButton(QStringLiteral("×"), this))
    , m_typeLabel(TextLabel::make("issueTypeLabel", "fieldLabel", this))
    , m_type(new QComboBox(this))
    , m_detailsLabel(TextLabel::make("issueDetailsLabel", "fieldLabel", this))
    , m_details(new BoundedTextEdit(OrdersViewState::maxDetailsLength, this))
    , m_feedback(TextLabel::make("issueFeedback", "alert", this))
    , m_cancel(new QPushButton(this))
    , m_send(new QPushButton(this)) {
    setObjectName(QStringLiteral("issueComposer"));
    setAttribute(Qt::WA_StyledBackground);
    m_close->setObjectName(QStringLiteral("issueClose"));
    m_close->setProperty("role", QStringLiteral("iconButton"));
    m_type->setObjectName(QStringLiteral("issueType"));
    m_typeLabel->setWordWrap(false);
    m_typeLabel->setBuddy(m_type);
    m_details->setObjectName(QStringLiteral("issueDetails"));
    // Tab leaves the field instead of typing a tab character, so the buttons below stay reachable
    // by keyboard.
    m_details->setTabChangesFocus(true);
    const QFontMetrics metrics(m_details->font());
    // Room for four lines, the frame at top and bottom and 12 pixels of margin: a line spacing of
    // 16 and a frame of 1 give 64 + 2 + 12 = 78. The font is measured once, here.
    m_details->setFixedHeight(metrics.lineSpacing() * 4 + 2 * m_details->frameWidth() + 12);
    m_detailsLabel->setBuddy(m_details);
    m_feedback->setAccessibleDescription(QStringLiteral("alert"));
    m_cancel->setObjectName(QStringLiteral("issueCancel"));
    m_send->setObjectName(QStringLiteral("issueSend"));
    m_send->setProperty("role", QStringLiteral("primary"));
    // The category code is stored as item data and the visible name stays blank until render()
    // translates it, so the code that reaches the state does not depend on the language.
    for (const QString &category : OrdersViewState::categories)
        m_type->addItem(QString(), category);

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(m_supportLabel);
    titles->addWidget(m_title);
    head->addLayout(titles, 1);
    head->addWidget(m_close, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_typeLabel);
    layout->addWidget(m_type);
    layout->addWidget(m_detailsLabel);
    layout->addWidget(m_details);
    layout->addWidget(m_feedback);
    layout->addLayout(buttons);

    // Closing and cancelling keep what was typed.
    connect(m_close, &QPushButton::clicked, this, [this] { m_state.setIssueOpen(false); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.setIssueOpen(false); });
    connect(m_send, &QPushButton::clicked, this, &IssueComposer::sendRequested);
    // activated fires for a choice by the user and not for setCurrentIndex(), so render() can
    // select a category without writing it back to the state.
    connect(m_type, &QComboBox::activated, this,
            [this](int index) { m_state.setIssueCategory(m_type->itemData(index).toString()); });
    connect(m_details, &QPlainTextEdit::textChanged, this, &IssueComposer::onDetailsEdited);
}

// textChanged also fires for setPlainText(), so this runs for typing and also when render()
// replaces the text.
void IssueComposer::onDetailsEdited() {
    m_state.setIssueDetails(m_details->toPlainText());
}

void IssueComposer::render(const Translator &translator) {
    const auto tr = [&](const char *key) { return translator.translate(QString::fromLatin1(key)); };
    TextLabel::setText(m_supportLabel, tr("orders.issueSupportLabel"));
    TextLabel::setText(m_title, tr("orders.issueTitle"));
    m_close->setAccessibleName(tr("orders.issueClose"));
    m_close->setToolTip(tr("orders.issueClose"));
    TextLabel::setText(m_typeLabel, tr("orders.issueType"));
    m_type->setAccessibleName(tr("orders.issueType"));
    // Names are replaced in place instead of refilling the list, which keeps the selection and the
    // item data through a change of language.
    for (int i = 0; i < m_type->count(); ++i)
        m_type->setItemText(
            i, translator.translate(OrdersViewState::categoryKey(m_type->itemData(i).toString())));
    // findData() gives -1 for a category that is not in the list; the current selection then
    // stays.
    const int category = m_type->findData(m_state.issueCategory());
    if (category >= 0 && category != m_type->currentIndex())
        m_type->setCurrentIndex(category);
    TextLabel::setText(m_detailsLabel, tr("orders.issueDetails"));
    m_details->setAccessibleName(tr("orders.issueDetails"));
    m_details->setPlaceholderText(tr("orders.issueDetailsPlaceholder"));
    // setPlainText() moves the cursor to the start and drops the undo history, so it is called
    // only on a real difference. While the user types, the state already holds the same text.
    if (m_details->toPlainText() != m_state.issueDetails())
        m_details->setPlainText(m_state.issueDetails());
    // The state holds a translation key, not a sentence, so a message already on display follows a
    // change of language. An empty key hides the label.
    const QString feedback =
        m_state.issueFeedback().isEmpty() ? QString() : translator.translate(m_state.issueFeedback());
    TextLabel::setText(m_feedback, feedback);
    m_feedback->setVisible(!feedback.isEmpty());
    m_cancel->setText(tr("orders.issueCancel"));
    m_send->setText(m_state.issueSending() ? tr("orders.issueSending") : tr("orders.issueSend"));
    // Disabled while a report is on its way, so a second click cannot start another one.
    m_send->setEnabled(!m_state.issueSending());
}

} // namespace quolm::ui
